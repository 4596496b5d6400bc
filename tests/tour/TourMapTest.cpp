#include <gtest/gtest.h>

#include <vector>

#include "levels/LevelInfo.h"
#include "support/ShellFixture.h"
#include "tour/TourMap.h"

namespace gira {
namespace {

using testing::ShellFixture;

struct GateCase {
    const char* what;
    Value::List levels;
    double fans;
    std::vector<GateState> expected;  // of the first levels, in level order
};

constexpr auto L = GateState::Locked;
constexpr auto P = GateState::Playable;
constexpr auto C = GateState::Completed;

// The flags as a server sends them: these first values, the rest "0".
Value::List texts(Value::List first) {
    first.resize(static_cast<std::size_t>(kLevelCount), Value("0"));
    return first;
}

Value::List flags(std::initializer_list<int> set) {
    Value::List l(kLevelCount, Value("0"));
    for (int n : set) l[std::size_t(n - 1)] = Value(1.0);
    return l;
}

class Gates : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gates, FollowFlagsAndFans) {
    const auto& c = GetParam();
    ASSERT_LE(c.expected.size(), levelTable().size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const LevelInfo& level = levelTable()[i];
        EXPECT_EQ(gateState(level, c.levels, c.fans), c.expected[i])
            << c.what << ", level " << level.number;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gates,
    ::testing::Values(
        GateCase{"fresh", flags({}), 0, {P, P, L, L, L, L, L}},
        GateCase{"1+2 at 99 fans", flags({1, 2}), 99, {C, C, L, L, L, L, L}},
        GateCase{"1+2 at 100 fans", flags({1, 2}), 100, {C, C, P, L, L, L, L}},
        GateCase{"1+2 at 200 fans", flags({1, 2}), 200, {C, C, P, P, L, L, L}},
        GateCase{"only 1 with many fans", flags({1}), 5000, {C, P, L, L, L, L, L}},
        GateCase{"1-4 at 999", flags({1, 2, 3, 4}), 999, {C, C, C, C, L, L, L}},
        GateCase{"1-4 at 1000", flags({1, 2, 3, 4}), 1000, {C, C, C, C, P, L, L}},
        GateCase{"flag 5 without 3 and 4", flags({5}), 0, {P, P, L, L, C, P, L}},
        GateCase{"6 done, 7 not", flags({1, 2, 3, 4, 5, 6}), 3000, {C, C, C, C, C, C, P}},
        GateCase{"all done", flags({1, 2, 3, 4, 5, 6, 7}), 0, {C, C, C, C, C, C, C}},
        GateCase{"texts from a server", texts({"1", "1"}), 150, {C, C, P, L, L, L, L}},
        GateCase{"unknown values pass no test", texts({"", "x"}), 900, {P, P, L, L, L, L, L}}));

struct TourFixture : ::testing::Test {
    ShellFixture f;
    void enterTour(const std::string& idioma, Value::List levels, double fans,
                   const std::string& name = "Ana") {
        f.startAsGuest(name, idioma);
        f.shell.profile().levels = std::move(levels);
        f.shell.profile().fans = fans;
        f.shell.gotoScreen(screen::kTour);
    }
    Clip& clip(const std::string& path) { return *f.shell.screen().findAs<Clip>(path); }
};

TEST_F(TourFixture, LockedGateWritesItsMessageAndAnotherReplacesIt) {
    enterTour("EN", flags({1, 2}), 150);
    EXPECT_EQ(clip("mLvl2_1").currentFrame(), 2);
    EXPECT_EQ(clip("mLvl2_2").currentFrame(), 1);
    ASSERT_EQ(f.run("tap mLvl2_2.bBanned"), 0);
    EXPECT_TRUE(f.shown("tInfo"));
    EXPECT_EQ(f.text("tInfo"),
              "You need to complete first and second level first and have 200 Fans");
    f.run("tap mLvl2_3.bBanned");
    EXPECT_EQ(f.text("tInfo"), "Bonus level! You need to complete all previous levels");
}

TEST(TourGates, EachShowsItsBandAndALockedOneWhatOpensIt) {
    struct Case {
        const char* idioma;
        std::vector<std::string> needs;  // per level, "" when the gate is not locked
    };
    for (const Case& c : {Case{"ES",
                               {"", "", "", "Niveles 1 y 2 \u00b7 200 fans",
                                "Niveles 3 y 4 \u00b7 1000 fans", "Nivel 5", "Nivel 6"}},
                          Case{"EN",
                               {"", "", "", "Levels 1 and 2 \u00b7 200 fans",
                                "Levels 3 and 4 \u00b7 1,000 fans", "Level 5", "Level 6"}}}) {
        ShellFixture g;
        g.startAsGuest("Ana", c.idioma);
        g.shell.profile().levels = flags({1, 2});
        g.shell.profile().fans = 150;
        g.shell.gotoScreen(screen::kTour);
        for (const auto& level : levelTable()) {
            const std::string n = std::to_string(level.number);
            const auto* band = g.shell.screen().find("tBanda" + n);
            ASSERT_NE(band, nullptr) << n;
            EXPECT_EQ(band->caption, level.band);
            EXPECT_TRUE(band->shown());
            const std::string& need = c.needs[static_cast<std::size_t>(level.number - 1)];
            EXPECT_EQ(g.shown("tAbre" + n), !need.empty()) << n;
            if (!need.empty()) {
                EXPECT_EQ(g.text("tAbre" + n), need) << n;
            }
        }
    }
}

TEST_F(TourFixture, OfferSlidesInNamesThePlayerAndAcceptLeadsToTheLevel) {
    enterTour("ES", flags({}), 0, "Ana");
    EXPECT_EQ(clip("mMano").currentFrame(), 1);
    EXPECT_EQ(f.run("tap mMano.bVolar"), 2);  // nothing of the offer can be tapped while idle
    ASSERT_EQ(f.run("tap mLvl1_1.bJugar"), 0);
    EXPECT_EQ(f.shell.shared().level, "lvl1_1");
    EXPECT_FALSE(f.shown("bVolver"));
    EXPECT_FALSE(f.shown("tInfo"));
    f.run("ticks 10");
    EXPECT_EQ(clip("mMano").currentFrame(), 8);
    EXPECT_EQ(f.text("mMano.tUser"), "Ana");
    EXPECT_EQ(f.text("mMano.tInfo"),
              "NIVEL 1! Sibaris te quiere contratar para tocar en Pagesos hoy mismo!! Aceptas?");
    EXPECT_EQ(clip("mMano.mVolar").currentLabel(), "ES");
    ASSERT_EQ(f.run("tap mMano.bVolar"), 0);
    EXPECT_EQ(f.screen(), "lvl1_1");
}

// The captions under the offer's buttons are in the player's language all the way in, not only
// once it has landed.
TEST_F(TourFixture, TheOfferEntersWithItsCaptionsInThePlayersLanguage) {
    enterTour("EN", flags({}), 0);
    ASSERT_EQ(f.run("tap mLvl1_1.bJugar"), 0);
    for (int tick = 1; tick <= 8; ++tick) {
        f.run("ticks 1");
        EXPECT_EQ(clip("mMano.mVolar").currentLabel(), "EN") << "tick " << tick;
        EXPECT_EQ(clip("mMano.mRechazar").currentLabel(), "EN") << "tick " << tick;
    }
    EXPECT_EQ(clip("mMano").currentFrame(), 8);
}

// The card is opaque: a finger on it reaches the card's own buttons and nothing beneath (the
// gates it covers); gates it does not cover, and all of them once it has gone, still answer.
TEST_F(TourFixture, TheOfferCardCoversTheGatesBeneathIt) {
    enterTour("ES", flags({1}), 0);
    auto fingerAt = [&](float x, float y) {
        f.shell.pointer({PointerEvent::Phase::Down, 1, x, y, 0});
        f.shell.pointer({PointerEvent::Phase::Up, 1, x, y, 0});
    };
    auto middle = [&](const char* path) {
        const Box b = f.shell.screen().find(path)->box;
        return std::pair{b.x + b.w / 2, b.y + b.h / 2};
    };
    // Points on the card, clear of its buttons: over locked gate 3 and over playable gate 2.
    const std::pair<float, float> overGate3{145, 455}, overGate2{355, 527};
    const Clip& tour = f.shell.screen();
    ASSERT_TRUE(tour.find("mLvl2_1.bBanned")->box.contains(overGate3.first, overGate3.second));
    ASSERT_TRUE(tour.find("mLvl1_2.bJugar")->box.contains(overGate2.first, overGate2.second));
    ASSERT_FALSE(tour.find("mMano.bRechazar")->box.contains(overGate2.first, overGate2.second));

    auto [x1, y1] = middle("mLvl1_1.bJugar2");
    fingerAt(x1, y1);  // the card is off view: gate 1 answers
    ASSERT_EQ(f.shell.shared().level, "lvl1_1");
    f.run("ticks 10");
    ASSERT_EQ(clip("mMano").currentFrame(), 8);
    fingerAt(overGate3.first, overGate3.second);
    EXPECT_FALSE(f.shown("tInfo")) << "a locked gate under the card answered";
    fingerAt(overGate2.first, overGate2.second);
    EXPECT_EQ(f.shell.shared().level, "lvl1_1") << "a gate under the card answered";
    EXPECT_EQ(clip("mMano").currentFrame(), 8);
    auto [xd, yd] = middle("mMano.bRechazar");
    fingerAt(xd, yd);  // the card's own button
    f.run("ticks 10");
    EXPECT_EQ(clip("mMano").currentFrame(), 14);
    fingerAt(overGate2.first, overGate2.second);  // gone: the gates answer again
    EXPECT_EQ(f.shell.shared().level, "lvl1_2");
}

TEST_F(TourFixture, DeclineThenBackOrALockedGate) {
    enterTour("EN", flags({}), 0, "");
    f.run("tap mLvl1_2.bJugar\nticks 10");
    EXPECT_EQ(f.text("mMano.tUser"), "");  // an empty name leaves the line empty
    EXPECT_EQ(f.text("mMano.tInfo"),
              "LEVEL 2! Rude City Riot wants you to play with them. Do you agree?");
    f.run("tap mMano.bRechazar\nticks 10");
    EXPECT_EQ(clip("mMano").currentFrame(), 14);
    EXPECT_TRUE(f.shown("bVolver"));
    EXPECT_FALSE(f.shown("tInfo"));
    EXPECT_EQ(f.shell.shared().level, "lvl1_2");  // kept until the next offer
    f.run("tap mLvl3_1.bBanned");
    EXPECT_TRUE(f.shown("tInfo"));
    EXPECT_EQ(f.text("tInfo"), "You need to complete all other levels and have 1000 Fans");
    f.run("tap bVolver");
    EXPECT_EQ(f.screen(), "menu2");
}

TEST_F(TourFixture, ASecondGateWhileTheOfferIsUpShowsTheNewestLevel) {
    enterTour("EN", flags({1}), 0);
    f.run("tap mLvl1_1.bJugar2\nticks 4\ntap mLvl1_2.bJugar\nticks 10");
    EXPECT_EQ(clip("mMano").currentFrame(), 8);
    EXPECT_EQ(f.text("mMano.tInfo"),
              "LEVEL 2! Rude City Riot wants you to play with them. Do you agree?");
    f.run("tap mMano.bVolar");
    EXPECT_EQ(f.screen(), "lvl1_2");
}

// The offer's buttons slide with it but answer only in the shown state: an accept while it
// enters again for a newer gate, or while it leaves, would open a level its texts do not name.
TEST_F(TourFixture, TheOfferAnswersOnlyWhileShown) {
    enterTour("EN", flags({}), 0);
    f.run("tap mLvl1_1.bJugar\nticks 10");
    ASSERT_EQ(clip("mMano").currentFrame(), 8);
    f.run("tap mLvl1_2.bJugar\nticks 1");  // entering again, still showing level 1's texts
    ASSERT_LT(clip("mMano").currentFrame(), 8);
    ASSERT_EQ(f.run("tap mMano.bVolar"), 0);
    ASSERT_EQ(f.run("tap mMano.bRechazar"), 0);
    EXPECT_EQ(f.screen(), "tour");
    f.run("ticks 10");
    EXPECT_EQ(clip("mMano").currentFrame(), 8);  // the decline did not turn it round
    EXPECT_EQ(f.text("mMano.tInfo"),
              "LEVEL 2! Rude City Riot wants you to play with them. Do you agree?");
    f.run("tap mMano.bRechazar\nticks 1");  // leaving
    ASSERT_GT(clip("mMano").currentFrame(), 8);
    ASSERT_EQ(f.run("tap mMano.bVolar"), 0);
    EXPECT_EQ(f.screen(), "tour");
    f.run("ticks 10");
    EXPECT_EQ(clip("mMano").currentFrame(), 14);
    EXPECT_TRUE(f.shown("bVolver"));
}

}  // namespace
}  // namespace gira
