// Score reports answered from the store's threads: each reply reaches the connection that asked,
// request ids hold under concurrency, and a failed sync of the log fails its commit's writes and
// every write after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "store/SqliteStore.h"

namespace gira::server::test {
namespace {

class SaveReplies : public StoreTest {};

// Several players report at once, each mixing reports that land, repeats of a request id, a
// forged session and a malformed report: any reply handed to the wrong connection, or a
// repeat applied twice, shows in a player's own replies or final score.
TEST_P(SaveReplies, EachConnectionGetsItsOwnReplyAndRepeatsApplyOnce) {
    start();
    constexpr int kPlayers = 6;
    constexpr int kRounds = 25;
    std::vector<Player> players;
    for (int i = 0; i < kPlayers; ++i)
        players.push_back(newPlayer(*server, "rep" + std::to_string(i)));
    auto report = [](int score, const std::string& rid) {
        return form::Fields{{"score", std::to_string(score)},
                            {"fans", "1"},
                            {"cash", "100"},
                            {"modo", "0"},
                            {"lvl", "lvl1_1"},
                            {"rid", rid}};
    };
    std::vector<std::thread> clients;
    std::vector<int64_t> expected(kPlayers, 0);
    for (int i = 0; i < kPlayers; ++i) {
        clients.emplace_back([&, i] {
            const Player& p = players[static_cast<size_t>(i)];
            Player forged = p;
            forged.session = std::string(p.session.size(), '0');
            for (int r = 0; r < kRounds; ++r) {
                const int score = 1000 * i + r + 1;
                // Request ids are 32 hex digits; the last one tells the case.
                char base[32];
                std::snprintf(base, sizeof base, "%016x%015x", i, r);
                const std::string rid = std::string(base) + "0";
                struct Case {
                    const Player& who;
                    form::Fields fields;
                    int status;
                    const char* writing;
                };
                form::Fields badLevel = report(score, std::string(base) + "b");
                badLevel[4].second = "lvl9_9";
                const Case cases[] = {
                    {p, report(score, rid), 200, "Ok"},
                    {p, report(score + 7, rid), 200,
                     "Ok"},  // a repeat: the first outcome, no change
                    {forged, report(score, std::string(base) + "f"), 401, "Error"},
                    {p, badLevel, 200, "Error"},
                };
                for (const Case& c : cases) {
                    const Response got = c.who.send("saveScoreV2.php", c.fields);
                    EXPECT_EQ(got.status, c.status) << p.name << " round " << r;
                    EXPECT_EQ(got.var("writing"), c.writing) << p.name << " round " << r;
                }
                expected[static_cast<size_t>(i)] += score;
            }
        });
    }
    for (auto& c : clients) c.join();
    for (int i = 0; i < kPlayers; ++i) {
        EXPECT_EQ(players[static_cast<size_t>(i)].profile().at("score"),
                  std::to_string(expected[static_cast<size_t>(i)]))
            << players[static_cast<size_t>(i)].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, SaveReplies, GIRA_ALL_STORES);

// Once a sync of the log fails, the kernel may have dropped pages it never wrote: the commit is
// not durable and no later sync can prove it, so that write and every later one fail, on the
// waiting and the queued paths alike, even when the disk would sync again.
TEST(FailedSync, FailsItsCommitAndEveryLaterWrite) {
    const std::string db = freshDir() + "/gira.db";
    SeedPlayer ana;
    ana.name = "ana";
    ana.passHash = "unused";
    ana.best.fill(-1);
    openSqliteStore(db)->seed({ana});

    std::atomic<bool> broken{false};
    std::atomic<int> syncs{0};
    auto store = openSqliteStore(db, [&](int fd) {
        ++syncs;
        if (broken) {
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    });
    Caller legacy;
    legacy.nameKey = "ana";
    const Play play{0, 10, 1, 100, {}, {}, {}, false, 0, {}};
    auto queued = [&] {
        std::promise<Outcome> answer;
        store->saveScoreAsync(legacy, play, [&](Outcome o, const std::exception_ptr& failed) {
            if (failed) {
                answer.set_exception(failed);
            } else {
                answer.set_value(o);
            }
        });
        return answer.get_future().get();
    };
    EXPECT_EQ(store->saveScore(legacy, play), Outcome::Ok);
    EXPECT_EQ(queued(), Outcome::Ok);

    broken = true;
    EXPECT_THROW(store->saveScore(legacy, play), std::runtime_error);
    const int syncsAtFailure = syncs;
    broken = false;
    EXPECT_THROW(store->saveScore(legacy, play), std::runtime_error);
    EXPECT_THROW(queued(), std::runtime_error);
    EXPECT_EQ(syncs, syncsAtFailure) << "a sync after a failed one proves nothing";

    // Through the API: the protocol's failure answer, never "Ok".
    PasswordHasher hasher(1);
    ApiConfig config;
    config.allowLegacyClients = true;
    config.allowUnverifiedScores = true;
    GameApi api(*store, hasher, config);
    const form::Values report = {{"username", "ana"}, {"score", "10"}, {"fans", "1"},
                                 {"cash", "100"},     {"modo", "0"},   {"lvl", "lvl1_1"}};
    std::promise<ApiReply> started;
    api.start(Route::Score, report, "127.0.0.1", [&](ApiReply r) { started.set_value(r); });
    for (const ApiReply& r :
         {api.handle(Route::Score, report, "127.0.0.1"), started.get_future().get()}) {
        EXPECT_EQ(r.body, "writing=Error");
        EXPECT_EQ(r.result, Result::Failed);
    }
}

}  // namespace
}  // namespace gira::server::test
