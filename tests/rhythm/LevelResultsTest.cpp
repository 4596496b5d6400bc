#include <gtest/gtest.h>

#include "levels/LevelInfo.h"
#include "rhythm/LevelResults.h"

namespace gira {
namespace {

// Records every call, in order, and keeps a profile like the shell's.
struct RecordingHost final : ResultsHost {
    std::string idioma = "EN";
    Value::List logros = Value::List(9, Value("0"));
    Value::List items = {"1", "0", "0", "0", "0"};
    std::string user = "Ana";
    int modo = 1;
    std::vector<std::string> calls;

    std::string getIdioma() const override { return idioma; }
    Value::List getLogros() const override { return logros; }
    Value::List getItems() const override { return items; }
    std::string getUser() const override { return user; }
    int getModo() const override { return modo; }
    void putLogro(int n) override {
        logros[std::size_t(n - 1)] = Value(1.0);
        calls.push_back("putLogro " + std::to_string(n));
    }
    void putScore(int n) override { calls.push_back("putScore " + std::to_string(n)); }
    void putFans(int n) override { calls.push_back("putFans " + std::to_string(n)); }
    void putCash(int n) override { calls.push_back("putCash " + std::to_string(n)); }
    void levelCompleted(std::string_view k) override {
        calls.push_back("levelCompleted " + std::string(k));
    }
    void uploadLevel(std::string_view k) override {
        calls.push_back("uploadLevel " + std::string(k));
    }
    void uploadScore(const PlayReport& r) override {
        calls.push_back("uploadScore " + r.username + " " + std::to_string(r.score) + " " +
                        std::to_string(r.fans) + " " + std::to_string(r.cash) + " " +
                        std::to_string(r.modo) + " " + r.lvl);
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\r')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Fourteen hits... any porcentaje reached by steps of 0.01 from 0.5.
double porcentajeAfter(int hits, int mistakes) {
    double p = 0.5;
    for (int i = 0; i < hits; ++i) p += 0.01;
    for (int i = 0; i < mistakes; ++i) p -= 0.01;
    return p;
}

TEST(Results, LevelOneFirstFlawlessPlay) {
    RecordingHost host;
    const auto r = runResults(*levelByKey("lvl1_1"), {360, porcentajeAfter(72, 0), 0}, host);
    EXPECT_EQ(r.fans, 197);  // 122 + 20 + 5 + 50
    EXPECT_EQ(r.cash, 100);
    EXPECT_EQ(r.granted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lines(r.text),
              (std::vector<std::string>{
                  "Garage: Score x 1", "Congrats! You have earned 360 points", " 197 fans",
                  "& 100 $ for your show!", "Achievement 'My first contract!' acquired! +20Fans",
                  "Achievement 'My first musical note!' acquired! +5Fans",
                  "Achievement 'Level 1 without mistakes' acquired! +50Fans"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"putLogro 1", "putLogro 2", "putLogro 3",
                                                    "putScore 360", "putFans 197", "putCash 100",
                                                    "levelCompleted lvl1_1", "uploadLevel lvl1_1",
                                                    "uploadScore Ana 360 197 100 1 lvl1_1"}));
}

TEST(Results, ReplayGrantsNothingAndKeepsSevenLinesInSpanish) {
    RecordingHost host;
    host.idioma = "ES";
    host.logros = {"1", "1", "1", "0", "0", "0", "0", "0", "0"};
    const auto r = runResults(*levelByKey("lvl1_1"), {200, porcentajeAfter(60, 12), 3}, host);
    EXPECT_TRUE(r.granted.empty());
    EXPECT_EQ(r.fans, 98);
    EXPECT_EQ(lines(r.text), (std::vector<std::string>{
                                 "Garage: Score x 1", "Enhorabuena! has conseguido 200 puntos",
                                 " 98 fans", "y 100 € por tu actuación!", "", "", ""}));
}

TEST(Results, LevelTwoBeforeLevelOneTakesTheFirstTwoAchievements) {
    RecordingHost host;
    runResults(*levelByKey("lvl1_2"), {100, 0.9, 2}, host);
    EXPECT_EQ(host.calls[0], "putLogro 1");
    EXPECT_EQ(host.calls[1], "putLogro 2");
    EXPECT_EQ(host.calls[2], "putScore 100");  // a mistake: no flawless-play achievement
    host.calls.clear();
    const auto r = runResults(*levelByKey("lvl1_1"), {100, 1.0, 0}, host);
    EXPECT_EQ(r.granted, std::vector<int>{3});
    EXPECT_EQ(lines(r.text)[4], "");
    EXPECT_EQ(lines(r.text)[6], "Achievement 'Level 1 without mistakes' acquired! +50Fans");
}

struct FansCase {
    double porcentaje;
    int fans;
};

class StarBarFans : public ::testing::TestWithParam<FansCase> {};

TEST_P(StarBarFans, RoundHalvesUpAndFloorAtZero) {
    EXPECT_EQ(starBarFans(GetParam().porcentaje), GetParam().fans);
}

INSTANTIATE_TEST_SUITE_P(Values, StarBarFans,
                         ::testing::Values(FansCase{porcentajeAfter(72, 0), 122},
                                           FansCase{porcentajeAfter(106, 0), 156},
                                           FansCase{porcentajeAfter(0, 50), 0},
                                           FansCase{porcentajeAfter(0, 60), 0},  // below 0
                                           FansCase{0.125, 13},
                                           FansCase{porcentajeAfter(500, 0), 550}));

struct GuitarCase {
    Value::List items;
    int score;
    int expected;
    const char* line;
};

class Multiplier : public ::testing::TestWithParam<GuitarCase> {};

TEST_P(Multiplier, BestOwnedGuitarFromFiveDown) {
    std::string line;
    EXPECT_EQ(multipliedScore(GetParam().score, GetParam().items, &line), GetParam().expected);
    EXPECT_EQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Multiplier,
    ::testing::Values(GuitarCase{{"1", "0", "0", "0", "0"}, 35, 35, "Garage: Score x 1"},
                      GuitarCase{{"1", "1", "0", "0", "0"}, 35, 42, "Talent: Score x 1,2!"},
                      GuitarCase{{"1", "0", Value(1.0), "0", "0"}, 35, 49, "Famous: Score x 1,4!"},
                      GuitarCase{{"1", "0", "0", "1", "0"}, 35, 56, "Star: Score x 1,6!"},
                      GuitarCase{{"1", "0", "1", "0", Value(1.0)}, 35, 70, "Supernova: Score x 2!"},
                      GuitarCase{{"1", "1", "0", "0", "0"}, 5, 6, "Talent: Score x 1,2!"},  // 6.0
                      GuitarCase{{"1", "0", "0", "1", "0"}, 5, 8, "Star: Score x 1,6!"},    // 8.0
                      GuitarCase{{"1", "0", "1", "0", "0"}, 25, 35, "Famous: Score x 1,4!"},
                      GuitarCase{{"1", "x", "", "0", "0"}, 35, 35, "Garage: Score x 1"}));

TEST(Results, FlawlessPlayIgnoresGreenAndRedWrongTapsBecauseTheyNeverCount) {
    // cuentaFallos already leaves green/red wrong taps out; any count withholds the award.
    for (int fallos : {0, 1}) {
        RecordingHost host;
        host.logros = {"1", "1", "1", "1", "1", "1", "1", "1", "0"};
        host.idioma = "EN";
        const auto r = runResults(*levelByKey("lvl2_3"), {1000, 1.4, fallos}, host);
        const auto l = lines(r.text);
        ASSERT_EQ(l.size(), 5u);
        if (fallos == 0) {
            EXPECT_EQ(l[4], "Achievement 'Level 7 without mistakes' acquired! +1000Fans");
            EXPECT_EQ(r.fans, 140 + 1000);
            EXPECT_EQ(r.cash, 400);
        } else {
            EXPECT_EQ(l[4], "");
            EXPECT_EQ(r.fans, 140);
        }
    }
}

TEST(Results, AccountSendsItsRequestsInOrderAndTheScoreReportCarriesModoZero) {
    RecordingHost host;
    host.modo = 0;
    host.items = {"1", "0", "1", "0", "1"};
    runResults(*levelByKey("lvl1_1"), {35, 1.22, 0}, host);
    EXPECT_EQ(host.calls.back(), "uploadScore Ana 70 197 100 0 lvl1_1");
}

}  // namespace
}  // namespace gira
