// A store that fails: every request gets the protocol's failure answer, never error text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "api/GameApi.h"
#include "auth/Passwords.h"
#include "protocol/FormCodec.h"
#include "store/Store.h"

namespace gira::server {
namespace {

class BrokenStore final : public Store {
  public:
    [[noreturn]] static void fail() { throw std::runtime_error("disk I/O error at /secret/path"); }
    Outcome createAccount(const NewAccount&) override { fail(); }
    std::optional<Credentials> credentials(const std::string&) override { fail(); }
    void addSession(int64_t, const std::string&, int64_t, int64_t) override { fail(); }
    Outcome loadProfile(const Caller&, Profile&) override { fail(); }
    Outcome saveScore(const Caller&, const Play&) override { fail(); }
    Outcome saveGuestPlay(const std::string&, const Play&, int64_t) override { fail(); }
    std::string levelReplay(int, int) override { fail(); }
    Outcome setLevel(const Caller&, int) override { fail(); }
    Outcome setLogro(const Caller&, int) override { fail(); }
    Outcome buyGuitar(const Caller&, int, int64_t) override { fail(); }
    Outcome saveQuizFans(const Caller&, int64_t) override { fail(); }
    std::vector<RankRow> topOfLevel(int, int) override { fail(); }
    std::vector<RankRow> topTotal(int) override { fail(); }
    void seed(const std::vector<SeedPlayer>&) override { fail(); }
};

TEST(StoreFailure, EachRequestGetsItsFailureAnswer) {
    BrokenStore store;
    PasswordHasher hasher(1);
    ApiConfig config;
    config.allowUnverifiedScores = true;  // the reports reach the store, which fails
    GameApi api(store, hasher, config);
    struct Case {
        Route route;
        form::Values fields;
        int status;
        const char* body;  // the whole reply
    };
    const form::Values account = {{"username", "ana"}, {"session", "00"}};
    auto with = [&](form::Values extra) {
        extra.insert(account.begin(), account.end());
        return extra;
    };
    const Case cases[] = {
        {Route::Login, {{"username", "ana"}, {"pass", "pw"}}, 200, "resultado=Error"},
        {Route::Register,
         {{"username", "ana"}, {"pass", "pw"}, {"email", "ana@example.com"}},
         200,
         "writing=Error"},
        {Route::Score,
         with({{"score", "10"}, {"fans", "1"}, {"cash", "100"}, {"modo", "0"}, {"lvl", "lvl1_1"}}),
         200, "writing=Error"},
        {Route::Score,  // a guest's report
         {{"username", "Lu"},
          {"score", "10"},
          {"fans", "1"},
          {"cash", "100"},
          {"modo", "1"},
          {"lvl", "lvl1_1"}},
         200,
         "writing=Error"},
        {Route::Levels, with({{"lvl", "lvl1_1"}}), 200, "writing=Error"},
        {Route::Logros, with({{"logro", "3"}}), 200, "writing=Error"},
        {Route::Items, with({{"itemName", "guitarra2"}, {"valuePrice", "500"}}), 200,
         "writing=Error"},
        {Route::Quiz, with({{"fans", "40"}}), 200, "writing=Error"},
        {Route::UserData, account, 500, ""},
        {Route::Ranking, {{"lvl", "total"}}, 500, ""},
        {Route::Replay, {{"lvl", "lvl1_1"}, {"rank", "0"}}, 500, ""},
    };
    for (const Case& c : cases) {
        const ApiReply r = api.handle(c.route, c.fields, "127.0.0.1");
        const std::string what(routeFile(c.route));
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.body, c.body) << what;
        EXPECT_EQ(r.result, Result::Failed) << what;
    }
}

}  // namespace
}  // namespace gira::server
