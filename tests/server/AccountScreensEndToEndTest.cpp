// The account screens against the real server on loopback: register through the registration
// screen, log in through the login screen, reach the second menu with the server's figures, and
// open a ranking.
#include <gtest/gtest.h>

#include "Harness.h"
#include "levels/Rewards.h"
#include "platform/curl/CurlHttpClient.h"
#include "support/ShellFixture.h"

namespace gira::server::test {
namespace {

using gira::testing::ShellFixture;

class AccountScreensEndToEnd : public StoreTest {};

TEST_P(AccountScreensEndToEnd, RegisterLogInAndOpenARanking) {
    TestServer& srv = start();
    Settings settings;
    ASSERT_FALSE(settings.apply(
        "test", "server.base = http://127.0.0.1:" + std::to_string(srv.port()) + "/"));
    CurlHttpClient http;
    ShellFixture f(nullptr, &http, &settings);
    const std::string name = "Ana Pérez";  // sent with its space and its accent

    f.startToMenu1("EN");
    ASSERT_EQ(f.run("tap bConRegEN\ntap bRegistroEN"), 0);
    f.run("type tUser " + name +
          "\ntype tMail ana.perez@example.com\ntype tPass sé cret\ntype tPass2 sé cret");
    ASSERT_EQ(f.run("tap bRegistroEN"), 0);
    EXPECT_FALSE(f.shown("bRegistroEN"));
    f.run("net");
    EXPECT_EQ(f.text("status_txt"), "Register completed, you can log in now");
    EXPECT_FALSE(f.shown("bRegistroEN"));
    EXPECT_EQ(f.screen(), "registro");  // registering does not log in

    // The same name again, from a new entry: taken.
    f.run("tap bVolver\ntap bRegistroEN");
    f.run("type tUser " + name +
          "\ntype tMail other@example.com\ntype tPass x\ntype tPass2 x\ntap bRegistroEN\nnet");
    EXPECT_EQ(f.text("status_txt"), "Username and/or Email already in use");
    EXPECT_TRUE(f.shown("bRegistroEN"));

    // The account earns something elsewhere: a level, an achievement and its gains.
    const Player other{&srv, name, srv.login(name, "sé cret")};
    ASSERT_FALSE(other.session.empty());
    EXPECT_EQ(other.send("saveLogros.php", {{"logro", "4"}}).var("writing"), "Ok");
    EXPECT_EQ(other.send("saveLevelsV2.php", {{"lvl", "lvl1_1"}}).var("writing"), "Ok");
    EXPECT_EQ(other
                  .send("saveScoreV2.php", {{"score", "560"},
                                            {"fans", "197"},
                                            {"cash", "100"},
                                            {"modo", "0"},
                                            {"lvl", "lvl1_1"}})
                  .var("writing"),
              "Ok");

    // A wrong password, then the right one.
    f.run("tap bVolver");
    ASSERT_EQ(f.screen(), "loginConReg");
    f.run("type tUser " + name + "\ntype tPass wrong\ntap bPlay\nnet");
    EXPECT_EQ(f.text("tInfoUser"), "Wrong username or password");
    EXPECT_TRUE(f.shown("bPlay"));
    f.run("type tPass sé cret\ntap bPlay\nnet");
    ASSERT_EQ(f.screen(), "menu2");
    EXPECT_EQ(f.text("tUser"), name);
    EXPECT_EQ(f.text("tScore"), "560");
    EXPECT_EQ(f.text("tFans"), "197");
    EXPECT_EQ(f.text("tCash"), "100");
    EXPECT_EQ(f.shell.getModo(), PlayerProfile::kAccount);
    EXPECT_EQ(*f.record.get("username"), Value(name));
    EXPECT_TRUE(f.shell.server().hasSession(name));

    // The achievements board reads the server's flags; the ranking lists the account.
    f.run("tap bAmpli\ntap bLogros");
    for (int k = 0; k < kAchievementCount; ++k) {
        EXPECT_EQ(f.shown("tick" + std::to_string(k)), k == 3) << k;
    }
    f.run("tap bVolver\ntap bRanking\ntap bLevel1\nnet");
    EXPECT_EQ(f.text("Username0"), name);
    EXPECT_EQ(f.text("Score0"), "560");
    EXPECT_EQ(f.text("Username1"), "");
}

// A play in the game, reported as an account to a server with the default proof, lands in the
// ranking with the figures the server computed, and its replay can be fetched.
TEST_P(AccountScreensEndToEnd, APlayedLevelLandsInTheRankingProvedByItsReplay) {
    TestServer& srv = start({}, {}, /*verifyScores=*/true);
    Settings settings;
    ASSERT_FALSE(settings.apply(
        "test", "server.base = http://127.0.0.1:" + std::to_string(srv.port()) + "/"));
    CurlHttpClient http;
    ShellFixture f(nullptr, &http, &settings);
    const Player bea = newPlayer(srv, "Bea");
    f.startToMenu1("EN");
    f.run("tap bConRegEN\ntype tUser Bea\ntype tPass pw-Bea\ntap bPlay\nnet");
    ASSERT_EQ(f.screen(), "menu2");
    ASSERT_EQ(f.run("tap bTour\ntap mLvl1_1.bJugar\nticks 7\ntap mMano.bVolar\nautoplay on\n"
                    "ticks 2561\nnet"),
              0);
    EXPECT_TRUE(f.log.contains("writing score ok"));
    const auto ranking = srv.post("loadGameDB.php", {{"lvl", "lvl1_1"}});
    EXPECT_EQ(ranking.var("username0"), "Bea");
    EXPECT_EQ(ranking.var("score0"), bea.profile().at("score"));
    EXPECT_NE(ranking.var("score0"), "0");
    const auto fetched = srv.post("getReplay.php", {{"lvl", "lvl1_1"}, {"rank", "0"}});
    EXPECT_EQ(fetched.var("replay").rfind("1.lvl1_1.", 0), 0u) << fetched.body;
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountScreensEndToEnd, GIRA_ALL_STORES);

}  // namespace
}  // namespace gira::server::test
