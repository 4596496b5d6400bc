// Rankings: top five per level by best score and "total" by the total score, ties to whoever
// reached the score first; against every store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

using Ranking = StoreTest;

std::vector<std::pair<std::string, std::string>> rows(const Response& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < 5; ++i) {
        auto n = r.vars.find("username" + std::to_string(i));
        auto s = r.vars.find("score" + std::to_string(i));
        if (n == r.vars.end() || s == r.vars.end()) break;
        out.emplace_back(n->second, s->second);
    }
    return out;
}

TEST_P(Ranking, TopFivePerLevelAndTotal) {
    ApiConfig legacy;  // the ranking is what is tested here, not sessions
    legacy.allowLegacyClients = true;
    auto& s = start(legacy);
    auto play = [&](const std::string& who, const char* lvl, int score, int cash) {
        ASSERT_EQ(s.post("saveScoreV2.php", {{"username", who},
                                             {"score", std::to_string(score)},
                                             {"fans", "1"},
                                             {"cash", std::to_string(cash)},
                                             {"modo", "0"},
                                             {"lvl", lvl}})
                      .var("writing"),
                  "Ok");
    };
    for (const char* n : {"p1", "p2", "p3", "p4", "p5", "p6", "Zed"}) {
        ASSERT_EQ(s.registerUser(n, "pw", std::string(n) + "@example.com"), "Ok");
    }
    EXPECT_TRUE(rows(s.post("loadGameDB.php", {{"lvl", "lvl1_1"}})).empty());

    play("p1", "lvl1_1", 300, 100);
    play("p2", "lvl1_1", 500, 100);
    play("p3", "lvl1_1", 300, 100);  // ties p1, reached later
    auto three = rows(s.post("loadGameDB.php", {{"lvl", "lvl1_1"}}));
    ASSERT_EQ(three.size(), 3u);  // fewer rows when fewer players played
    EXPECT_EQ(three[0], (std::pair<std::string, std::string>{"p2", "500"}));
    EXPECT_EQ(three[1].first, "p1");
    EXPECT_EQ(three[2].first, "p3");

    play("p1", "lvl1_1", 200, 100);  // worse: p1 keeps its best and its place
    play("p4", "lvl1_1", 100, 100);
    play("p5", "lvl1_1", 700, 100);
    play("p6", "lvl1_1", 50, 100);
    play("zed", "lvl1_1", 400, 100);  // the name as registered shows, whatever case was sent
    play("p3", "lvl1_1", 600, 100);   // improves: ranked by the new best
    auto top = rows(s.post("loadGameDB.php", {{"lvl", "lvl1_1"}}));
    std::vector<std::pair<std::string, std::string>> want = {
        {"p5", "700"}, {"p3", "600"}, {"p2", "500"}, {"Zed", "400"}, {"p1", "300"}};
    EXPECT_EQ(top, want);

    // Other levels are separate.
    play("p6", "lvl2_3", 90, 400);
    auto l7 = rows(s.post("loadGameDB.php", {{"lvl", "lvl2_3"}}));
    ASSERT_EQ(l7.size(), 1u);
    EXPECT_EQ(l7[0], (std::pair<std::string, std::string>{"p6", "90"}));

    // Total: p1 500, p2 500 (p2 reached 500 first), p3 900, p4 100, p5 700, p6 140, Zed 400.
    auto total = rows(s.post("loadGameDB.php", {{"lvl", "total"}}));
    std::vector<std::pair<std::string, std::string>> wantTotal = {
        {"p3", "900"}, {"p5", "700"}, {"p2", "500"}, {"p1", "500"}, {"Zed", "400"}};
    EXPECT_EQ(total, wantTotal);

    for (const char* bad : {"lvl8", "", "TOTAL", "lvl1_1 "}) {
        auto r = s.post("loadGameDB.php", {{"lvl", bad}});
        EXPECT_EQ(r.status, 200) << bad;
        EXPECT_TRUE(r.vars.empty()) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Ranking, GIRA_ALL_STORES);

}  // namespace
}  // namespace gira::server::test
