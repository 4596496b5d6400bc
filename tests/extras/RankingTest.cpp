#include <gtest/gtest.h>

#include "protocol/FormCodec.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

// A guest on the rankings.
struct Ranking {
    ShellFixture f;
    void toRankingMenu(const std::string& idioma = "EN") {
        f.startAsGuest("Ana", idioma);
        f.run("tap bAmpli\ntap bRanking");
    }
    std::vector<std::string> levelsAsked() const {
        std::vector<std::string> out;
        for (const auto& r : f.scriptedHttp.requests) {
            EXPECT_NE(r.url.find("loadGameDB.php"), std::string::npos) << r.url;
            const auto fields = form::decode(r.body);
            EXPECT_EQ(fields.size(), 1u) << r.body;  // `lvl` only: no user name
            out.push_back(fields.count("lvl") ? fields.at("lvl") : "<none>");
        }
        return out;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int k = 0; k < 5; ++k) {
            out.push_back(f.text("Username" + std::to_string(k)) + "|" +
                          f.text("Score" + std::to_string(k)));
        }
        return out;
    }
    void mark() {
        for (int k = 0; k < 5; ++k) {
            f.shell.screen().findAs<TextField>("Username" + std::to_string(k))->text = "n";
            f.shell.screen().findAs<TextField>("Score" + std::to_string(k))->text = "s";
        }
    }
};

struct RankingFixture : ::testing::Test, Ranking {};

TEST_F(RankingFixture, EveryEntrySendsTheChosenRankingAndAGuestMayAsk) {
    toRankingMenu("EN");
    f.run("tap bLevel7\ntap bVolver\ntap bTotal\ntap bVolver\ntap bLevel1\ntap bVolver");
    EXPECT_EQ(levelsAsked(), (std::vector<std::string>{"lvl2_3", "total", "lvl1_1"}));
    Ranking es;
    es.toRankingMenu("ES");
    es.f.run("tap bNivel3");
    EXPECT_EQ(es.levelsAsked(), (std::vector<std::string>{"lvl2_1"}));
}

TEST_F(RankingFixture, SameChoiceTwiceSendsTwoRequests) {
    toRankingMenu();
    f.run("tap bTotal\ntap bVolver\ntap bTotal");
    EXPECT_EQ(levelsAsked(), (std::vector<std::string>{"total", "total"}));
    // Entering "ranking" by itself sends what `lev` holds.
    f.shell.shared().lev = "lvl3_2";
    f.shell.gotoScreen("ranking");
    EXPECT_EQ(levelsAsked().back(), "lvl3_2");
}

TEST(RankingReply, ReplyFillsTheRowsInTheServersOrderAndLeavesMissingFields) {
    struct Case {
        const char* body;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"username0=Zoe&score0=10&username1=Ana&score1=900&username2=Bo&score2=5",
         {"Zoe|10", "Ana|900", "Bo|5", "n|s", "n|s"}},
        {"username0=a&score0=1&username1=b&username2=c&score2=3&username3=d&score3=4&"
         "username4=e&score4=5",
         {"a|1", "b|s", "c|3", "d|4", "e|5"}},
        {"username0=&score0=0&score4=7&other=x", {"|0", "n|s", "n|s", "n|s", "n|7"}},
        {"", {"n|s", "n|s", "n|s", "n|s", "n|s"}},
    };
    for (const auto& c : cases) {
        Ranking r;
        r.toRankingMenu("ES");
        r.f.run("tap bTotal");
        r.mark();
        r.f.scriptedHttp.answer(0, c.body);
        r.f.run("net");
        EXPECT_EQ(r.rows(), c.expected) << c.body;
    }
}

TEST_F(RankingFixture, BackWorksAtOnceAndALateReplyFillsNoOtherRanking) {
    toRankingMenu();
    f.run("tap bLevel2");
    EXPECT_TRUE(rows() == std::vector<std::string>(5, "|"));  // nothing before the reply
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "menuRanking");
    f.run("tap bLevel3");
    f.scriptedHttp.answer(0, "username0=old&score0=1");
    f.run("net");
    EXPECT_EQ(rows()[0], "|");
    f.scriptedHttp.answer(1, "username0=new&score0=2");
    f.run("net");
    EXPECT_EQ(rows()[0], "new|2");
}

TEST_F(RankingFixture, NoReplyKeepsTheRowsAndTheBackButtonWorks) {
    toRankingMenu();
    f.run("tap bTotal");
    mark();
    f.scriptedHttp.requests[0].done(HttpResult{});
    f.run("net\nwait 2000");
    EXPECT_EQ(rows(), std::vector<std::string>(5, "n|s"));
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "menuRanking");
}

}  // namespace
}  // namespace gira
