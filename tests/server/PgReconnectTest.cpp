// PostgreSQL connections that the database closed while they sat in the pool: the next request
// on each is served on a new connection, and runs exactly once.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

// Ends every backend of the connections named `app` (from a connection of its own, as an
// administrator or a restart would) and waits until they are gone. Returns how many it ended.
int terminateBackends(const std::string& adminUrl, const std::string& app) {
    PGconn* c = PQconnectdb(adminUrl.c_str());
    EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    const char* values[] = {app.c_str()};
    PGresult* r = PQexecParams(c,
                               "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) "
                               "FROM pg_stat_activity WHERE application_name = $1",
                               1, nullptr, values, nullptr, nullptr, 0);
    int ended = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        ended = std::stoi(PQgetvalue(r, 0, 0));
    } else {
        ADD_FAILURE() << PQerrorMessage(c);
    }
    PQclear(r);
    PQfinish(c);
    return ended;
}

TEST(PgReconnect, ConnectionsEndedByTheDatabaseCostNoRequest) {
    const char* admin = std::getenv("GIRA_TEST_PG");
    if (!admin || !*admin) GTEST_SKIP() << "GIRA_TEST_PG is not set";
    const std::string app = "gira_reconnect_" + std::to_string(getpid()) + "_" +
                            std::to_string(std::random_device{}() % 1000000u);
    auto db = TestStore::open("postgresql", "application_name=" + app);
    ASSERT_TRUE(db);
    TestServer s(db->store());
    Player p = newPlayer(s, "steady");

    constexpr int kParallel = 24;  // more than the pool holds, so every connection is used
    int64_t expected = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_GE(terminateBackends(admin, app), 1) << "round " << round;
        // One request alone, then many at once: each connection of the pool meets its end.
        EXPECT_EQ(p.send("saveLevelsV2.php", {{"lvl", "lvl1_2"}}).var("writing"), "Ok");
        std::vector<std::string> replies(kParallel);
        std::vector<std::thread> threads;
        for (int i = 0; i < kParallel; ++i) {
            threads.emplace_back([&, i] {
                replies[static_cast<size_t>(i)] = p.send("saveScoreV2.php", {{"score", "3"},
                                                                             {"fans", "1"},
                                                                             {"cash", "100"},
                                                                             {"modo", "0"},
                                                                             {"lvl", "lvl1_1"}})
                                                      .var("writing");
            });
        }
        for (auto& t : threads) t.join();
        for (int i = 0; i < kParallel; ++i) {
            EXPECT_EQ(replies[static_cast<size_t>(i)], "Ok") << "round " << round << " #" << i;
        }
        expected += 3 * kParallel;
        // Applied once each, never twice.
        EXPECT_EQ(p.profile().at("score"), std::to_string(expected)) << "round " << round;
    }
    // A new login reads its credentials on a pooled connection too.
    EXPECT_GE(terminateBackends(admin, app), 1);
    EXPECT_FALSE(s.login("steady", "pw-steady").empty());
    EXPECT_EQ(s.post("loadGameDB.php", {{"lvl", "total"}}).var("username0"), "steady");
}

}  // namespace
}  // namespace gira::server::test
