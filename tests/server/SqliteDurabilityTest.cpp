// The SQLite store behind the real binary, killed in the middle of a stream of score reports:
// every report the server answered Ok is in the database when it opens again.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Harness.h"
#include "store/SqliteStore.h"

namespace gira::server::test {
namespace {

TEST(SqliteDurability, EveryAnsweredReportSurvivesAKill) {
    const std::string dir = freshDir();
    const std::string db = dir + "/gira.db";
    constexpr int kPlayers = 12;
    {
        auto store = openSqliteStore(db);
        std::vector<SeedPlayer> players(kPlayers);
        for (int i = 0; i < kPlayers; ++i) {
            players[i].name = "killed" + std::to_string(i);
            players[i].passHash = "unused";
            players[i].best.fill(-1);
        }
        store->seed(players);
    }
    Child server({"--listen", "127.0.0.1:0", "--db", db, "--allow-legacy-clients",
                  "--allow-unverified-scores"},
                 dir + "/server.log");
    ASSERT_GT(server.pid, 0);
    const std::string line = server.readLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    const auto port = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));

    // Each player reports ever higher scores; the last one answered Ok is the least its best
    // may be after the kill.
    std::vector<std::atomic<int64_t>> answered(kPlayers);
    std::atomic<int> total{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kPlayers; ++i) {
        clients.emplace_back([&, i] {
            for (int64_t score = 1;; ++score) {
                try {
                    auto r = request(port, "/saveScoreV2.php",
                                     form::encode({{"username", "killed" + std::to_string(i)},
                                                   {"score", std::to_string(score)},
                                                   {"fans", "10"},
                                                   {"cash", "100"},
                                                   {"modo", "0"},
                                                   {"lvl", "lvl1_1"}}));
                    if (r.var("writing") != "Ok") return;
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
                answered[i] = score;
                ++total;
            }
        });
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (total < 40 * kPlayers && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(kill(server.pid, SIGKILL), 0);
    for (auto& c : clients) c.join();
    server.wait(std::chrono::seconds(15));
    ASSERT_GE(total.load(), 40 * kPlayers);

    auto store = openSqliteStore(db);
    std::map<std::string, int64_t> best;
    for (const RankRow& row : store->topOfLevel(0, kPlayers)) best[row.name] = row.score;
    for (int i = 0; i < kPlayers; ++i) {
        const std::string name = "killed" + std::to_string(i);
        EXPECT_GE(best[name], answered[i].load()) << name;
    }
}

}  // namespace
}  // namespace gira::server::test
