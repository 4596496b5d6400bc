// Two servers on one PostgreSQL database are one game: an account, a session, a save or a
// request id made through either is what the other sees, and writes arriving through both at
// once all count.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "protocol/FieldRules.h"

namespace gira::server::test {
namespace {

class TwoServers : public ::testing::Test {
  protected:
    void SetUp() override {
        db = TestStore::open("postgresql");
        if (!db) GTEST_SKIP() << "GIRA_TEST_PG is not set";
        second = openStore(db->location());  // another server's store on the same database
        a = std::make_unique<TestServer>(db->store());
        b = std::make_unique<TestServer>(*second);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        second.reset();
        db.reset();
    }
    // The same player's requests sent to the other server.
    Player through(const TestServer& s, const Player& p) { return Player{&s, p.name, p.session}; }

    std::unique_ptr<TestStore> db;
    std::unique_ptr<Store> second;
    std::unique_ptr<TestServer> a, b;
};

form::Fields score(int points, const char* lvl = "lvl1_1") {
    return {{"score", std::to_string(points)},
            {"fans", "3"},
            {"cash", "100"},
            {"modo", "0"},
            {"lvl", lvl}};
}

TEST_F(TwoServers, AnAccountAndItsSessionFromOneServerWorkOnTheOther) {
    Player onA = newPlayer(*a, "roamer");
    EXPECT_FALSE(b->login("ROAMER", "pw-roamer").empty());
    EXPECT_EQ(b->registerUser("Roamer", "x", "other@example.com"), "userUsado");
    // The session A gave is good on B for a write, and a stranger's is not.
    EXPECT_EQ(through(*b, onA).send("saveScoreV2.php", score(700)).var("writing"), "Ok");
    Player forged{b.get(), "roamer", "0123456789abcdef0123456789abcdef"};
    EXPECT_EQ(forged.send("saveScoreV2.php", score(900)).status, 401);
    EXPECT_EQ(onA.profile().at("score"), "700");
}

TEST_F(TwoServers, ASaveThroughOneIsInTheOthersRankings) {
    Player ana = newPlayer(*a, "ana");
    Player bo = newPlayer(*b, "bo");
    ASSERT_EQ(ana.send("saveScoreV2.php", score(300, "lvl1_2")).var("writing"), "Ok");
    ASSERT_EQ(bo.send("saveScoreV2.php", score(500, "lvl1_2")).var("writing"), "Ok");
    for (const TestServer* s : {a.get(), b.get()}) {  // each sees both saves
        for (const char* lvl : {"lvl1_2", "total"}) {
            Response r = s->post("loadGameDB.php", {{"lvl", lvl}});
            EXPECT_EQ(r.var("username0"), "bo") << lvl;
            EXPECT_EQ(r.var("score0"), "500") << lvl;
            EXPECT_EQ(r.var("username1"), "ana") << lvl;
            EXPECT_EQ(r.var("score1"), "300") << lvl;
        }
    }
}

TEST_F(TwoServers, SavesOfOnePlayerThroughBothAtOnceAllCount) {
    Player onA = newPlayer(*a, "busy");
    Player onB = through(*b, onA);
    constexpr int kSenders = 4;  // per server
    constexpr int kSaves = 10;   // per sender
    std::vector<int> failed(2 * kSenders, 0);
    std::vector<std::thread> senders;
    for (int i = 0; i < 2 * kSenders; ++i) {
        senders.emplace_back([&, i] {
            const Player& p = i % 2 ? onB : onA;
            for (int k = 0; k < kSaves; ++k) {
                // Bests that rise and fall, so the level's best is contended as well as the totals.
                const int points = 10 + (i * kSaves + k) % 17;
                if (p.send("saveScoreV2.php", score(points)).var("writing") != "Ok") ++failed[i];
            }
        });
    }
    for (auto& t : senders) t.join();
    for (int f : failed) EXPECT_EQ(f, 0);
    int total = 0;
    for (int i = 0; i < 2 * kSenders; ++i) {
        for (int k = 0; k < kSaves; ++k) total += 10 + (i * kSaves + k) % 17;
    }
    const auto profile = onB.profile();
    EXPECT_EQ(profile.at("score"), std::to_string(total));
    EXPECT_EQ(profile.at("fans"), std::to_string(3 * 2 * kSenders * kSaves));
    Response top = a->post("loadGameDB.php", {{"lvl", "lvl1_1"}});
    EXPECT_EQ(top.var("username0"), "busy");
    EXPECT_EQ(top.var("score0"), "26");  // the highest of the points sent
}

TEST_F(TwoServers, ARequestIdUsedThroughOneIsKnownToTheOther) {
    Player onA = newPlayer(*a, "retry");
    form::Fields fields = score(400);
    fields.emplace_back("rid", std::string(kRequestIdDigits, '7'));
    Response first = onA.send("saveScoreV2.php", fields);
    ASSERT_EQ(first.var("writing"), "Ok");
    // The client's retry reached the other server (a balancer's choice): answered alike, not
    // applied again.
    Response again = through(*b, onA).send("saveScoreV2.php", fields);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(onA.profile().at("score"), "400");
}

// Each server keeps a ranking it read until a commit that can change it: a save answered by
// one is in the next ranking the other gives, every time, whichever ranking was kept before.
TEST_F(TwoServers, ARankingIsNeverOlderThanASaveTheOtherAnswered) {
    Player ana = newPlayer(*a, "ana");
    Player bo = newPlayer(*b, "bo");
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        const bool viaA = round % 2 == 0;
        const Player& saver = viaA ? ana : bo;
        const TestServer& reader = viaA ? *b : *a;
        const char* lvl = round % 3 == 0 ? "total" : "lvl1_2";
        // The reader's ranking kept before the save.
        ASSERT_EQ(reader.post("loadGameDB.php", {{"lvl", lvl}}).status, 200);
        ASSERT_EQ(saver.send("saveScoreV2.php", score(100 + round, "lvl1_2")).var("writing"), "Ok");
        Response r = reader.post("loadGameDB.php", {{"lvl", lvl}});
        EXPECT_EQ(r.var("username0"), saver.name) << "round " << round << " " << lvl;
        if (std::string(lvl) == "lvl1_2") {
            EXPECT_EQ(r.var("score0"), std::to_string(100 + round)) << "round " << round;
        }
    }
}

// Both servers' writers commit batches that take the same players' rows, in either order of
// arrival: none deadlocks into an error, every write lands once.
TEST_F(TwoServers, BatchesOfTheSamePlayersThroughBothAllLand) {
    constexpr int kPlayers = 6;
    std::vector<Player> onA;
    for (int i = 0; i < kPlayers; ++i) onA.push_back(newPlayer(*a, "crowd" + std::to_string(i)));
    constexpr int kRounds = 6;
    std::vector<std::thread> senders;
    std::atomic<int> failed{0};
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPlayers; ++i) {
            senders.emplace_back([&, side, i] {
                // One side sends the players first to last, the other last to first.
                const int who = side == 0 ? i : kPlayers - 1 - i;
                const Player p = side == 0 ? onA[static_cast<size_t>(who)]
                                           : through(*b, onA[static_cast<size_t>(who)]);
                for (int k = 0; k < kRounds; ++k) {
                    form::Fields f = score(10);
                    f.emplace_back("rid", std::to_string(side) + std::to_string(k) +
                                              std::string(kRequestIdDigits - 2, '5'));
                    if (p.send("saveScoreV2.php", f).var("writing") != "Ok") ++failed;
                }
            });
        }
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(failed.load(), 0);
    for (const Player& p : onA)
        EXPECT_EQ(p.profile().at("score"), std::to_string(2 * kRounds * 10));
}

}  // namespace
}  // namespace gira::server::test
