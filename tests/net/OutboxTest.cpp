// The outbox of account writes: what an unanswered write leaves in the record, how and when it
// goes out again (order, one at a time, the same `rid`, the current session, `ago`), whose
// writes go out, and what a guest's report does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "net/GameServerClient.h"
#include "platform/ValueJson.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/headless/MemoryRecord.h"

namespace gira::test {
namespace {

// Keeps every post; the test ends each one as it likes.
class HeldHttp final : public HttpClient {
  public:
    struct Post {
        std::string path;
        form::Values fields;
        Completion done;
        bool ended = false;
    };
    void post(const std::string& url, const std::string& body, Completion done) override {
        posts.push_back({url.substr(url.rfind('/') + 1), form::decode(body), std::move(done)});
    }
    void poll() override {}
    std::size_t inFlight() const override {
        return static_cast<std::size_t>(
            std::count_if(posts.begin(), posts.end(), [](const Post& p) { return !p.ended; }));
    }
    void end(std::size_t i, long status, std::string body = {}, std::string error = {}) {
        Post& p = posts.at(i);
        ASSERT_FALSE(p.ended) << "post " << i << " ended twice";
        p.ended = true;
        HttpResult r;
        r.status = status;
        r.ok = status >= 200 && status < 300;
        if (r.ok) r.body = std::move(body);
        r.error = error.empty() ? "status " + std::to_string(status) : error;
        auto done = p.done;  // the completion may post more
        done(r);
    }
    void answerOk(std::size_t i) { end(i, 200, "writing=Ok"); }
    void refuse(std::size_t i) { end(i, 0, {}, "connection refused"); }
    std::vector<std::string> paths(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < posts.size(); ++i) out.push_back(posts[i].path);
        return out;
    }
    std::vector<Post> posts;
};

class OutboxFixture : public ::testing::Test {
  protected:
    OutboxFixture() { makeClient(); }

    // A client as the app makes one at start-up: on the record, with the wall clock.
    void makeClient() {
        client.reset();
        client = std::make_unique<GameServerClient>(
            http, "http://server.test/", [this] { return modo; }, &scheduler, &log);
        client->keepWritesIn(record, [this] { return wallClock; });
    }
    // Validation "OK" for `user`, with a token.
    void login(const std::string& user, const std::string& token) {
        client->validateUser(user, "pw", nullptr);
        http.end(http.posts.size() - 1, 200, "resultado=OK&session=" + token);
        runNow();
    }
    void runNow() { scheduler.runUntil(scheduler.now()); }
    void wait(TimeUs us) { scheduler.runUntil(scheduler.now() + us); }
    // What the record holds under "outbox", as JSON.
    std::string stored() const {
        auto v = record.get("outbox");
        return v ? toJson(*v) : std::string("-");
    }
    std::size_t storedCount() const {
        auto v = record.get("outbox");
        return v && v->isList() ? v->list().size() : 0;
    }
    // The three writes of a level's results.
    void playLevel(const std::string& user) {
        client->uploadLogros(user, 1, nullptr);
        client->uploadLevel(user, "lvl1_1", nullptr);
        client->uploadScore(user, 560, 197, 100, 0, "lvl1_1", nullptr, "R1");
    }

    HeldHttp http;
    Scheduler scheduler;
    MemoryDebugLog log;
    MemoryRecord record;
    int modo = 0;
    std::int64_t wallClock = 1'800'000'000;
    std::unique_ptr<GameServerClient> client;
};

// --- What ends a write, and what keeps it
// ---------------------------------------------------------

struct EndCase {
    const char* name;
    long status;
    const char* body;
    bool kept;
};

class WriteEnd : public OutboxFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WriteEnd, OnlyAnExchangeWithoutAnAnswerKeepsTheWrite) {
    const EndCase& c = GetParam();
    login("ana", "tok-1");
    int handled = 0;
    client->uploadLevel("ana", "lvl1_1", [&](const form::Values&) { ++handled; });
    ASSERT_EQ(http.posts.size(), 2u);
    EXPECT_EQ(storedCount(), 1u);  // stored before it went out
    http.end(1, c.status, c.body);
    runNow();
    EXPECT_EQ(client->outbox().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(storedCount(), c.kept ? 1u : 0u) << stored();
    EXPECT_EQ(handled, c.status == 200 ? 1 : 0);
    EXPECT_EQ(log.contains("server: saveLevelsV2.php failed: status " + std::to_string(c.status) +
                           "; kept in the outbox to send again"),
              c.kept);
    EXPECT_EQ(client->keepsWritesOf("ana"), c.kept && c.status != 401);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, WriteEnd,
    ::testing::Values(EndCase{"noConnection", 0, "", true}, EndCase{"serverError", 500, "", true},
                      EndCase{"unavailable", 503, "", true},
                      EndCase{"gatewayTimeout", 504, "", true},
                      EndCase{"sessionUnknown", 401, "", true},
                      EndCase{"answered", 200, "writing=Ok", false},
                      EndCase{"refusedByTheServer", 200, "writing=Error", false},
                      EndCase{"badRequest", 400, "", false}, EndCase{"notFound", 404, "", false},
                      EndCase{"requestTimeout", 408, "", true}, EndCase{"tooMany", 429, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Again, in order, each once ---------------------------------------------------------------

TEST_F(OutboxFixture, UnansweredWritesGoOutAgainInOrderOneAtATimeWithTheirIds) {
    login("ana", "tok-1");
    playLevel("ana");
    ASSERT_EQ(http.paths(1),
              (std::vector<std::string>{"saveLogros.php", "saveLevelsV2.php", "saveScoreV2.php"}));
    EXPECT_EQ(http.posts[3].fields.count("ago"), 0u);  // a live report says nothing of when
    for (std::size_t i = 1; i <= 3; ++i) http.refuse(i);
    EXPECT_TRUE(client->keepsWritesOf("ana"));
    EXPECT_TRUE(
        log.contains("server: saveScoreV2.php failed: connection refused; kept in the "
                     "outbox to send again"));
    // While the server is away, a new write waits behind the others.
    wallClock += 40;
    client->uploadQuiz("ana", 364, nullptr);
    EXPECT_EQ(http.posts.size(), 4u);
    EXPECT_EQ(storedCount(), 4u);

    wallClock += 5;
    wait(5 * kMicrosPerSecond);  // the first retry: one write goes out as the probe
    ASSERT_EQ(http.posts.size(), 5u);
    EXPECT_TRUE(log.contains("server: retrying the outbox"));
    std::vector<std::string> order;
    for (std::size_t i = 4; i < http.posts.size(); ++i) {
        order.push_back(http.posts[i].path);
        http.answerOk(i);
        runNow();
        ASSERT_LE(http.inFlight(), 1u) << "more than one replayed write in flight";
    }
    EXPECT_EQ(order, (std::vector<std::string>{"saveLogros.php", "saveLevelsV2.php",
                                               "saveScoreV2.php", "saveQuiz.php"}));
    EXPECT_TRUE(client->outbox().empty());
    EXPECT_EQ(stored(), "[]");
    EXPECT_FALSE(client->keepsWritesOf("ana"));

    // The same ids as the first sends, the session at send time, and the report's `ago`.
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(http.posts[i + 3].fields.at("rid"), http.posts[i].fields.at("rid"));
        EXPECT_EQ(http.posts[i + 3].fields.at("session"), "tok-1");
    }
    EXPECT_EQ(http.posts[6].fields.at("ago"), "45");
    EXPECT_EQ(http.posts[6].fields.at("replay"), "R1");
    EXPECT_EQ(http.posts[7].fields.count("ago"), 0u);  // only score reports carry it
    EXPECT_EQ(http.posts[7].fields.at("fans"), "364");
    std::map<std::string, int> sends;
    for (const auto& p : http.posts) {
        if (p.fields.count("rid")) ++sends[p.fields.at("rid")];
    }
    EXPECT_EQ(sends.size(), 4u);
    for (const auto& [rid, n] : sends) EXPECT_LE(n, 2) << rid;
}

TEST_F(OutboxFixture, RetriesBackOffFromFiveSecondsDoublingToFiveMinutes) {
    login("ana", "tok-1");
    client->uploadLevel("ana", "lvl1_1", nullptr);
    http.refuse(1);
    std::vector<TimeUs> gaps;
    TimeUs last = scheduler.now();
    while (gaps.size() < 9) {
        const std::size_t before = http.posts.size();
        wait(kMicrosPerSecond);
        if (http.posts.size() == before) continue;
        gaps.push_back((scheduler.now() - last) / kMicrosPerSecond);
        last = scheduler.now();
        http.refuse(http.posts.size() - 1);
    }
    EXPECT_EQ(gaps, (std::vector<TimeUs>{5, 10, 20, 40, 80, 160, 300, 300, 300}));
    // The server answers: the waiting is over, and the next failure starts again at 5 s.
    wait(300 * kMicrosPerSecond);
    http.answerOk(http.posts.size() - 1);
    runNow();
    EXPECT_TRUE(client->outbox().empty());
    client->uploadLevel("ana", "lvl1_2", nullptr);
    http.refuse(http.posts.size() - 1);
    const std::size_t before = http.posts.size();
    wait(5 * kMicrosPerSecond);
    EXPECT_EQ(http.posts.size(), before + 1);
}

TEST_F(OutboxFixture, TheScoreReportsAgoIsBoundedByAWeekAndNeverNegative) {
    for (auto [elapsed, ago] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0"}, {59, "59"}, {604800, "604800"}, {700000, "604800"}, {-3600, "0"}}) {
        login("ana", "tok-1");
        const std::int64_t madeAt = wallClock;
        client->uploadScore("ana", 10, 5, 100, 0, "lvl1_1", nullptr);
        http.refuse(http.posts.size() - 1);
        wallClock = madeAt + elapsed;
        wait(5 * kMicrosPerSecond);
        ASSERT_EQ(http.posts.back().path, "saveScoreV2.php");
        EXPECT_EQ(http.posts.back().fields.at("ago"), ago) << elapsed;
        http.answerOk(http.posts.size() - 1);
        runNow();
        ASSERT_TRUE(client->outbox().empty());
        wallClock = madeAt + 1000;
    }
}

// --- Next start: whose writes, and when ---------------------------------------------------------

TEST_F(OutboxFixture, NextStartSendsAnAccountsWritesAtItsLoginBeforeItsProfileAndNoOneElses) {
    login("ana", "tok-ana");
    client->uploadLevel("ana", "lvl1_1", nullptr);
    http.refuse(1);
    login("bea", "tok-bea");
    client->uploadLogros("bea", 4, nullptr);
    client->uploadItem("bea", "guitarra2", 500, nullptr);
    http.refuse(http.posts.size() - 2);
    http.refuse(http.posts.size() - 1);
    ASSERT_EQ(storedCount(), 3u);
    // No secret in the record: the session joins each send, it is never stored.
    EXPECT_EQ(stored().find("tok-"), std::string::npos) << stored();
    EXPECT_EQ(stored().find("session"), std::string::npos) << stored();

    // The app closes and starts again; nothing goes out before a login.
    const std::size_t before = http.posts.size();
    makeClient();
    EXPECT_EQ(client->outbox().size(), 3u);
    EXPECT_TRUE(log.contains("outbox: 3 writes wait to be sent"));
    wait(600 * kMicrosPerSecond);
    EXPECT_EQ(http.posts.size(), before);

    // Bea logs in: her writes go out, one after the other, then her profile load; Ana's stay.
    client->validateUser("bea", "pw", [this](const form::Values&) {
        client->loadUserData("bea", nullptr);  // what the login screen does on "OK"
    });
    http.end(http.posts.size() - 1, 200, "resultado=OK&session=tok-bea-2");
    runNow();
    std::vector<std::string> sent;
    while (http.inFlight() > 0) {
        const std::size_t i = http.posts.size() - 1;
        sent.push_back(http.posts[i].path + " " + http.posts[i].fields.at("username") + " " +
                       http.posts[i].fields.at("session"));
        http.end(i, 200, http.posts[i].path == "getUserData.php" ? "score=0" : "writing=Ok");
        runNow();
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"saveLogros.php bea tok-bea-2",
                                              "saveItems.php bea tok-bea-2",
                                              "getUserData.php bea tok-bea-2"}));
    ASSERT_EQ(client->outbox().size(), 1u);
    EXPECT_EQ(client->outbox().front().user, "ana");
    EXPECT_EQ(storedCount(), 1u);
    // Bea's retries never carry Ana's writes either.
    client->uploadLevel("bea", "lvl1_2", nullptr);
    http.refuse(http.posts.size() - 1);
    for (int i = 0; i < 5; ++i) {
        wait(300 * kMicrosPerSecond);
        if (http.inFlight() > 0) http.refuse(http.posts.size() - 1);
    }
    EXPECT_GT(http.posts.size(), before + 5);
    const auto anas = std::count_if(http.posts.begin(), http.posts.end(), [](const auto& p) {
        return p.fields.count("username") && p.fields.at("username") == "ana";
    });
    EXPECT_EQ(anas, 2);  // her validation and her first send, in the first run
}

TEST_F(OutboxFixture, AWriteMadeInsideARecordBatchGoesOutOnlyOnceTheBatchIsStored) {
    login("ana", "tok-1");
    record.begin();
    client->uploadLogros("ana", 1, nullptr);
    EXPECT_EQ(http.posts.size(), 1u);  // not yet: the write is not durable
    record.commit();
    client->uploadLevel("ana", "lvl1_1", nullptr);
    EXPECT_EQ(http.posts.size(), 1u);  // behind the first
    runNow();
    EXPECT_EQ(http.paths(1), (std::vector<std::string>{"saveLogros.php", "saveLevelsV2.php"}));
}

TEST_F(OutboxFixture, AGuestsScoreReportIsNeverKept) {
    modo = 1;
    client->uploadScore("guest", 560, 197, 100, 1, "lvl1_1", nullptr);
    ASSERT_EQ(http.posts.size(), 1u);
    EXPECT_EQ(http.posts[0].fields.count("rid"), 0u);
    http.refuse(0);
    for (int i = 0; i < 3; ++i) wait(300 * kMicrosPerSecond);
    EXPECT_EQ(http.posts.size(), 1u);
    EXPECT_TRUE(client->outbox().empty());
    EXPECT_FALSE(record.get("outbox").has_value());
    // A guest's account-only writes send and keep nothing.
    client->uploadLevel("guest", "lvl1_1", nullptr);
    EXPECT_EQ(http.posts.size(), 1u);
    EXPECT_FALSE(record.get("outbox").has_value());
}

// A record that writes behind its puts, as the browser's does: a put reads back at once and
// reaches the lasting copy only when the test lands it, or fails to.
class WriteBehindRecord final : public KeyValueRecord {
  public:
    std::optional<Value> get(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool put(const std::string& key, const Value& value) override {
        values_[key] = value;
        ++written_;
        return true;
    }
    bool writingBehind() const override { return landed_ < written_; }
    void afterWriteBehind(std::function<void()> then) override {
        if (!writingBehind()) {
            then();
            return;
        }
        waiting_.push_back(std::move(then));
    }
    // The storage takes every write so far, or refuses them (the lasting copy stays as it was).
    void land(bool ok) {
        if (ok) lasting = values_;
        landed_ = written_;
        auto ready = std::move(waiting_);
        waiting_.clear();
        for (auto& then : ready) then();
    }
    std::map<std::string, Value> lasting;

  private:
    std::map<std::string, Value> values_;
    int written_ = 0;
    int landed_ = 0;
    std::vector<std::function<void()>> waiting_;
};

struct BehindCase {
    const char* name;
    bool lands;  // the storage takes the write, or fails to (play goes on)
};

class WriteBehind : public OutboxFixture, public ::testing::WithParamInterface<BehindCase> {};

TEST_P(WriteBehind, AWriteLeavesOnlyOnceTheRecordHasLandedItAndAKillAfterTheSendKeepsIt) {
    WriteBehindRecord behind;
    client.reset();
    client = std::make_unique<GameServerClient>(
        http, "http://server.test/", [this] { return modo; }, &scheduler, &log);
    client->keepWritesIn(behind, [this] { return wallClock; });
    login("ana", "tok-1");
    client->uploadScore("ana", 560, 197, 100, 0, "lvl1_1", nullptr, "R1");
    client->uploadLevel("ana", "lvl1_1", nullptr);  // made while the first is on its way
    wait(kMicrosPerSecond);
    EXPECT_EQ(http.posts.size(), 1u) << "sent before the record held it";
    behind.land(GetParam().lands);
    runNow();
    ASSERT_EQ(http.paths(1), (std::vector<std::string>{"saveScoreV2.php", "saveLevelsV2.php"}));
    if (!GetParam().lands) return;  // sent as a record that cannot be written would send it

    // Killed with both in flight: the next start holds them and sends them again, same ids.
    ASSERT_TRUE(behind.lasting.count("outbox"));
    record.put("outbox", behind.lasting.at("outbox"));
    makeClient();
    ASSERT_EQ(client->outbox().size(), 2u);
    const std::size_t before = http.posts.size();
    login("ana", "tok-2");
    http.answerOk(before + 1);
    runNow();
    ASSERT_EQ(http.paths(before + 1),
              (std::vector<std::string>{"saveScoreV2.php", "saveLevelsV2.php"}));
    for (std::size_t i : {1, 2}) {
        EXPECT_EQ(http.posts[before + i].fields.at("rid"), http.posts[i].fields.at("rid"));
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, WriteBehind,
                         ::testing::Values(BehindCase{"lands", true}, BehindCase{"fails", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
    const char* name;
    const char* json;
    std::size_t kept;
};

class DamagedOutbox : public OutboxFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedOutbox, KeepsTheSoundEntriesAndSaysSo) {
    record.put("outbox", *fromJson(GetParam().json));
    makeClient();
    EXPECT_EQ(client->outbox().size(), GetParam().kept);
    EXPECT_FALSE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, DamagedOutbox,
    ::testing::Values(DamagedCase{"notAList", "\"x\"", 0},
                      DamagedCase{"entryNotAList",
                                  "[1,[\"a\",\"saveLevelsV2.php\",5,[\"lvl\",\"lvl1_1\"]]]", 1},
                      DamagedCase{"oddFields", "[[\"a\",\"saveLevelsV2.php\",5,[\"lvl\"]]]", 0},
                      DamagedCase{"numberField", "[[\"a\",\"saveLevelsV2.php\",5,[\"lvl\",1]]]", 0},
                      DamagedCase{"textTime", "[[\"a\",\"saveLevelsV2.php\",\"5\",[]]]", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira::test
