#include <gtest/gtest.h>

#include "levels/ChartFile.h"
#include "platform/curl/CurlHttpClient.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"
#include "support/ShellFixture.h"
#include "support/SourceChartFiles.h"
#include "support/TestHttpServer.h"

namespace gira {
namespace {

using testing::ShellFixture;

// Keeps the order in which requests were sent (several are in flight at once, so the server may
// see them in another order) and hands them on.
class SendOrder final : public HttpClient {
  public:
    explicit SendOrder(HttpClient& inner) : inner_(inner) {}
    void post(const std::string& url, const std::string& body, Completion done) override {
        auto fields = form::decode(body);
        sent.push_back(url.substr(url.rfind('/') + 1) +
                       (fields.count("logro") ? " " + fields.at("logro") : ""));
        inner_.post(url, body, std::move(done));
    }
    void poll() override { inner_.poll(); }
    std::size_t inFlight() const override { return inner_.inFlight(); }
    std::vector<std::string> sent;

  private:
    HttpClient& inner_;
};

TEST(LevelRequests, GuestSendsOnlyTheScoreReportWithModoOneAndItsName) {
    test::TestHttpServer server;
    server.script("saveScoreV2.php", {200, "writing=Ok"});
    CurlHttpClient http;
    Settings settings;
    ASSERT_FALSE(settings.apply("test", "server.base = " + server.base()));
    ShellFixture f(nullptr, &http, &settings);
    f.startAsGuest("");  // an empty guest name is sent empty
    ASSERT_EQ(f.run("tap bTour\ntap mLvl1_1.bJugar\nticks 7\ntap mMano.bVolar\nautoplay on\n"
                    "ticks 2561\nnet"),
              0);
    EXPECT_TRUE(f.log.contains("writing score ok"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "saveScoreV2.php");
    // The report carries the play's replay, which re-plays to the figures reported.
    auto fields = requests[0].fields;
    ASSERT_TRUE(fields.count("replay"));
    std::array<NoteChart, kLevelCount> charts;
    for (const LevelInfo& l : levelTable()) {
        charts[l.number - 1] = loadChart(testing::SourceChartFiles{}, l).chart;
    }
    const auto replay = decodeReplay(fields.at("replay"), charts);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->granted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(replayFigures(*replay, charts[0]), (PlayFigures{560, 197, 100}));
    fields.erase("replay");
    EXPECT_EQ(fields, (form::Values{{"username", ""},
                                    {"score", "560"},
                                    {"fans", "197"},
                                    {"cash", "100"},
                                    {"modo", "1"},
                                    {"lvl", "lvl1_1"}}));
}

TEST(LevelRequests, AccountSendsAchievementsThenLevelThenScoreAndTheBackButtonWorksAtOnce) {
    test::TestHttpServer server;
    for (const char* path : {"saveLogros.php", "saveLevelsV2.php", "saveScoreV2.php"}) {
        server.script(path, {200, "writing=Ok", 300});  // slow replies
    }
    CurlHttpClient curl;
    SendOrder http(curl);
    Settings settings;
    ASSERT_FALSE(settings.apply("test", "server.base = " + server.base()));
    ShellFixture f(nullptr, &http, &settings);
    f.startToMenu1("EN");
    f.shell.profile().putUser("cuenta");  // an account run (mode 0) without a server login
    // An account's run reaches "menu2" through a server login; the rest is the player's route.
    f.shell.gotoScreen(screen::kMenu2);
    ASSERT_EQ(f.run("tap bTour\ntap mLvl1_1.bJugar\nticks 7\ntap mMano.bVolar\nautoplay on\n"
                    "ticks 2561"),
              0);
    ASSERT_EQ(f.run("tap bVolver"), 0);  // before any reply
    EXPECT_EQ(f.screen(), "tour");
    f.run("net");
    EXPECT_EQ(server.count(), 5u);
    EXPECT_EQ(http.sent,
              (std::vector<std::string>{"saveLogros.php 1", "saveLogros.php 2", "saveLogros.php 3",
                                        "saveLevelsV2.php", "saveScoreV2.php"}));
    EXPECT_EQ(server.requestsTo("saveScoreV2.php")[0].fields.at("modo"), "0");
    EXPECT_EQ(server.requestsTo("saveLevelsV2.php")[0].fields.at("lvl"), "lvl1_1");
    EXPECT_TRUE(f.log.contains("writing logros ok"));
    EXPECT_TRUE(f.log.contains("writing levels ok"));
    // Nothing of the account reached the local record.
    EXPECT_EQ(*f.record.get("score"), Value(0.0));
}

}  // namespace
}  // namespace gira
