#include <gtest/gtest.h>

#include "shell/ScreenTable.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

TEST(Startup, PreloadShowsProgressAndEndsWhenEverythingIsLoaded) {
    ShellFixture f;
    std::vector<std::string> order;
    for (const char* piece : {"fonts", "charts", "songs"}) {
        f.shell.preloader().add(piece, 1000, [&order, piece] {
            order.push_back(piece);
            return true;
        });
    }
    f.shell.start();
    EXPECT_EQ(f.shell.frame(), 1);
    f.run("ticks 2");
    EXPECT_EQ(f.shell.frame(), 1);
    EXPECT_NEAR(f.shell.screen().find("barra")->value, 2.0 / 3.0, 1e-6);
    f.run("ticks 1");
    EXPECT_EQ(f.shell.frame(), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"fonts", "charts", "songs"}));
}

TEST(Startup, LanguageScreenComesNineSecondsAfterTheFirstSplashWhateverIsTapped) {
    ShellFixture f;
    f.shell.start();
    f.run("ticks 1");
    ASSERT_EQ(f.shell.frame(), 2);
    const TimeUs splashAt = f.clock.now();
    // Taps anywhere on the splash pictures change nothing.
    for (int i = 0; i < 40; ++i) {
        const float x = float(i * 37 % 480), y = float(i * 91 % 800);
        f.shell.pointer({PointerEvent::Phase::Down, i, x, y, f.clock.now()});
        f.shell.pointer({PointerEvent::Phase::Up, i, x, y, f.clock.now()});
        f.waitMs(200);
    }
    TimeUs arrived = 0;
    for (int tick = 0; tick < 24 * 12 && f.shell.frame() != 5; ++tick) f.run("ticks 1");
    arrived = f.clock.now();
    ASSERT_EQ(f.shell.frame(), 5);
    // Three periods of `tiempo`, plus at most the one display tick that plays on.
    EXPECT_GE(arrived - splashAt, millis(9000));
    EXPECT_LE(arrived - splashAt, millis(9000) + tickTime(1));
}

TEST(Startup, EachSplashPictureStandsThreeSeconds) {
    ShellFixture f;
    f.shell.start();
    std::vector<std::pair<int, TimeUs>> entries;
    int last = 0;
    for (int tick = 0; tick < 24 * 11; ++tick) {
        f.run("ticks 1");
        if (f.shell.frame() != last) {
            last = f.shell.frame();
            entries.emplace_back(last, f.clock.now());
        }
    }
    // Nothing to preload: frame 1 plays on at the first tick, then splashes 2, 3, 4 and the
    // language screen.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].first, 2);
    EXPECT_EQ(entries[3].first, 5);
    for (int i = 1; i < 4; ++i) {
        EXPECT_NEAR(double(entries[i].second - entries[i - 1].second), 3e6, double(tickTime(1)));
    }
    // `tiempo` keeps ticking on the language screen with nothing bound: no further move.
    f.waitMs(20000);
    EXPECT_EQ(f.shell.frame(), 5);
}

TEST(Startup, BannerIsShownBottomRightWhereSupportedAndMenuTwoSetsUpEitherWay) {
    for (bool support : {true, false}) {
        ShellFixture f;
        f.banner.support = support;
        f.startAsGuest("Ana");
        EXPECT_EQ(f.screen(), "menu2");
        EXPECT_EQ(f.banner.shownWith.has_value(), support);
        if (support && f.banner.shownWith) {
            EXPECT_EQ(f.banner.initIds, std::vector<std::string>{f.settings.get("ads.unit")});
            EXPECT_EQ(f.banner.shownWith->first, HAlign::Right);
            EXPECT_EQ(f.banner.shownWith->second, VAlign::Bottom);
        }
        EXPECT_EQ(f.log.contains("still visible!"), !support);
        EXPECT_EQ(f.text("tUser"), "Ana");
        EXPECT_EQ(f.text("tFans"), "0");
    }
}

class BackKeyCloses : public ::testing::TestWithParam<int> {};

TEST_P(BackKeyCloses, OnEveryScreen) {
    ShellFixture f;
    f.startToMenu1();
    const int frame = GetParam();
    if (frame > 5) f.shell.gotoScreen(f.shell.screens().row(frame).id);
    f.shell.key(HardwareKey::Menu);
    f.shell.key(HardwareKey::Search);
    EXPECT_FALSE(f.shell.closed());
    f.shell.key(HardwareKey::Back);
    EXPECT_TRUE(f.shell.closed());
}

INSTANTIATE_TEST_SUITE_P(AllScreens, BackKeyCloses, ::testing::Range(5, kScreenCount + 1));

TEST(Startup, BackKeyClosesMidSplashAndTheScriptEndsWithStatusZero) {
    ShellFixture f;
    f.shell.start();
    EXPECT_EQ(f.run("ticks 2\nkey back\ntap nothingHere"), 0);
    EXPECT_TRUE(f.shell.closed());
}

TEST(Startup, LanguageHoldsOnEveryLaterScreen) {
    ShellFixture f;
    f.startToMenu1("EN");
    EXPECT_TRUE(f.shown("bSinRegEN"));
    EXPECT_FALSE(f.shown("bSinReg"));
    EXPECT_EQ(f.shell.screen().findAs<Clip>("info")->currentLabel(), "EN");
    for (const auto& row : f.shell.screens().rows()) {
        if (row.frame <= 5) continue;
        f.shell.gotoScreen(row.id);
        EXPECT_EQ(f.shell.getIdioma(), "EN");
        // The settings screen alone offers the other language (the player's own choice).
        if (row.id != "ajustes") {
            EXPECT_EQ(f.shell.screen().find("bES"), nullptr) << row.id;
        }
        for (const char* panel : {"info", "fondo", "mPizarra"}) {
            if (auto* p = f.shell.screen().findAs<Clip>(panel)) {
                EXPECT_EQ(p->currentLabel(), "EN") << row.id << " " << panel;
            }
        }
    }
}

}  // namespace
}  // namespace gira
