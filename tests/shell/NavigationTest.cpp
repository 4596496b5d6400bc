#include <gtest/gtest.h>

#include "levels/Rewards.h"
#include "shell/ScreenTable.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

// Every back button of the screen table leads where the table says.
class BackButton : public ::testing::TestWithParam<int> {};

TEST_P(BackButton, LeadsToTheTablesTarget) {
    ShellFixture f;
    const ScreenRow& row = f.shell.screens().row(GetParam());
    if (row.back.empty() || row.back == "tour" || row.id == "quiz") GTEST_SKIP();
    f.startAsGuest("Ana");
    f.shell.gotoScreen(row.id);
    ASSERT_EQ(f.run("tap bVolver"), 0) << row.id << ": " << f.err.str();
    EXPECT_EQ(f.screen(), row.back) << "from " << row.id;
}

INSTANTIATE_TEST_SUITE_P(Screens, BackButton, ::testing::Range(6, kScreenCount + 1));

struct Route {
    const char* from;
    const char* control;
    const char* to;
};

class ForwardRoute : public ::testing::TestWithParam<Route> {};

TEST_P(ForwardRoute, TapMovesToItsScreen) {
    const Route& r = GetParam();
    ShellFixture f;
    f.startAsGuest("Ana");
    ASSERT_EQ(f.run(std::string("goto ") + r.from), 0) << f.err.str();
    ASSERT_EQ(f.run(std::string("tap ") + r.control), 0) << f.err.str();
    EXPECT_EQ(f.screen(), r.to);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForwardRoute,
    ::testing::Values(
        Route{"menu1", "bSinReg", "loginSinReg"}, Route{"menu1", "bConReg", "loginConReg"},
        Route{"menu1", "bInfo", "info"}, Route{"loginSinReg", "bPlayAsGuest", "menu2"},
        Route{"loginConReg", "bRegistro", "registro"}, Route{"menu2", "bInfo", "info2"},
        Route{"menu2", "bTour", "tour"}, Route{"menu2", "bAmpli", "menuAmpli"},
        Route{"menu2", "bClubs", "menuClubsArtistas"}, Route{"menu2", "bItems", "menuItems"},
        Route{"menu2", "bQuiz", "menuQuiz"}, Route{"menuAmpli", "bCreditos", "creditos"},
        Route{"menuAmpli", "bLogros", "logros"}, Route{"menuAmpli", "bRanking", "menuRanking"},
        Route{"menuAmpli", "bMoreApps", "moreApps"}, Route{"menuAmpli", "bInfo", "infoAmpli"},
        Route{"menuRanking", "bNivel3", "ranking"}, Route{"menuRanking", "bTotal", "ranking"},
        Route{"menuClubsArtistas", "bArtistas", "menuArtistas"},
        Route{"menuClubsArtistas", "bClubs", "menuClubs"},
        Route{"menuClubsArtistas", "bInfo", "infoClubs"},
        Route{"menuArtistas", "bUnder", "infoArtistas"}, Route{"menuItems", "bItem3", "item3"},
        Route{"menuItems", "bInfo", "infoItems"}, Route{"menuQuiz", "bInfo", "infoQuiz"}));

TEST(Navigation, EnteringAScreenManyTimesThenTappingMovesExactlyOnce) {
    ShellFixture f;
    f.startToMenu1();
    for (int i = 0; i < 5; ++i) f.run("tap bInfo\ntap bVolver");
    int entries = 0;
    f.shell.onEnter = [&](int frame) { entries += f.shell.screens().row(frame).id == "info"; };
    f.run("tap bInfo");
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(f.screen(), "info");
    f.run("tap bVolver");
    EXPECT_EQ(f.screen(), "menu1");
}

TEST(Navigation, MenuTwoCloseButtonAndNoWayBackToMenuOne) {
    ShellFixture f;
    f.startAsGuest("Ana");
    // Every back button below "menu2" ends at "menu2" (walk each screen's back chain).
    for (const auto& row : f.shell.screens().rows()) {
        if (row.frame < 12) continue;
        f.shell.gotoScreen(row.id);
        for (int hops = 0; hops < 5 && f.screen() != "menu2"; ++hops) {
            if (!f.shown("bVolver")) break;
            f.run("tap bVolver");
        }
        EXPECT_NE(f.screen(), "menu1") << "from " << row.id;
    }
    f.shell.gotoScreen(screen::kMenu2);
    f.run("tap bBack");
    EXPECT_TRUE(f.shell.closed());
    EXPECT_TRUE(f.log.contains("cerrar"));
}

TEST(Navigation, RankingChoiceSetsLevAndShowsTheLanguagesButtons) {
    struct Case {
        const char* idioma;
        const char* tap;
        const char* lev;
    };
    for (const Case c : {Case{"ES", "bNivel7", "lvl2_3"}, Case{"EN", "bLevel1", "lvl1_1"},
                         Case{"EN", "bTotal", "total"}}) {
        ShellFixture f;
        f.startAsGuest("Ana", c.idioma);
        f.shell.gotoScreen(screen::kMenuRanking);
        EXPECT_EQ(f.shell.shared().lev, "");
        EXPECT_EQ(f.shown("bLevel1"), std::string(c.idioma) == "EN");
        EXPECT_EQ(f.shown("bNivel1"), std::string(c.idioma) == "ES");
        ASSERT_EQ(f.run(std::string("tap ") + c.tap), 0);
        EXPECT_EQ(f.shell.shared().lev, c.lev);
        EXPECT_EQ(f.screen(), "ranking");
    }
}

TEST(Navigation, ArtistCardUsesItsOwnKeyForTheLinks) {
    ShellFixture f;
    f.startAsGuest("Ana");
    f.run("tap bClubs\ntap bArtistas\ntap bUnder");
    EXPECT_EQ(f.shell.shared().group, "Under");
    EXPECT_EQ(f.shell.screen().findAs<Clip>("mCard")->currentLabel(), "Under");
    f.run("tap mCard.bFace\ntap mCard.bTwitter\ntap mCard.bBio");
    ASSERT_EQ(f.browser.opened.size(), 3u);
    EXPECT_EQ(f.browser.opened[0], f.settings.get("band.underneed.facebook"));
    EXPECT_EQ(f.browser.opened[1], f.settings.get("band.underneed.twitter"));
    EXPECT_EQ(f.browser.opened[2], f.settings.get("tembrio.base") + "/m/bands/view/UNDERNEED");
    EXPECT_EQ(f.screen(), "infoArtistas");
    f.run("tap bVolver\ntap bG7\ntap mCard.bBio");
    EXPECT_EQ(f.browser.opened.back(),
              f.settings.get("tembrio.base") + "/m/bands/view/G7-JAZZ-SKA-BAND");
}

TEST(Navigation, ClubsLinksAndTheThirdClubHasNoTwitter) {
    ShellFixture f;
    f.startAsGuest("Ana");
    f.shell.gotoScreen(screen::kMenuClubs);
    EXPECT_EQ(f.shell.screen().find("bTwitter3"), nullptr);
    f.run("tap bFace3\ntap bTwitter2");
    EXPECT_EQ(f.browser.opened, (std::vector<std::string>{f.settings.get("club.roses.facebook"),
                                                          f.settings.get("club.goleta.twitter")}));
    EXPECT_EQ(f.shell.shared().club, "goleta");
    EXPECT_EQ(f.screen(), "menuClubs");
}

TEST(Navigation, AchievementsBoardTicksOnlyFlagsEqualToOne) {
    ShellFixture f;
    f.startToMenu1();
    Value::List logros(kAchievementCount, Value("0"));
    logros[3] = "1";
    logros[4] = Value(1.0);
    logros[5] = "";
    logros[6] = Value(0.0);
    logros[7] = "x";
    f.shell.profile().logros = logros;
    f.shell.gotoScreen(screen::kLogros);
    for (int i = 0; i < kAchievementCount; ++i) {
        EXPECT_EQ(f.shown("tick" + std::to_string(i)), i == 3 || i == 4) << i;
    }
}

TEST(Navigation, TapIsPressAndReleaseOnTheSameControl) {
    ShellFixture f;
    f.startToMenu1();
    auto* info = f.shell.screen().find("bInfo");
    auto* back = f.shell.screen().find("bBack");
    const float ix = info->box.x + 5, iy = info->box.y + 5;
    const float bx = back->box.x + 5, by = back->box.y + 5;
    // Pressed on one, released on another: no tap.
    f.shell.pointer({PointerEvent::Phase::Down, 1, ix, iy, 0});
    f.shell.pointer({PointerEvent::Phase::Up, 1, bx, by, 0});
    EXPECT_EQ(f.screen(), "menu1");
    EXPECT_FALSE(f.shell.closed());
    // Two fingers: one holds bBack while the other taps bInfo.
    f.shell.pointer({PointerEvent::Phase::Down, 7, bx, by, 0});
    f.shell.pointer({PointerEvent::Phase::Down, 8, ix, iy, 0});
    f.shell.pointer({PointerEvent::Phase::Up, 8, ix, iy, 0});
    EXPECT_EQ(f.screen(), "info");
    // The held finger's press belonged to the screen that was left: releasing does nothing.
    f.shell.pointer({PointerEvent::Phase::Up, 7, bx, by, 0});
    EXPECT_FALSE(f.shell.closed());
}

TEST(Navigation, TextEntryGoesToTheFocusedFieldAndMaskedFieldsShowBullets) {
    ShellFixture f;
    f.startToMenu1();
    f.run("tap bConReg");
    auto* pass = f.shell.screen().findAs<TextField>("tPass");
    ASSERT_NE(pass, nullptr);
    f.shell.pointer({PointerEvent::Phase::Down, 1, pass->box.x + 4, pass->box.y + 4, 0});
    f.shell.pointer({PointerEvent::Phase::Up, 1, pass->box.x + 4, pass->box.y + 4, 0});
    f.shell.text({TextEvent::Kind::Insert, "ñ1", 0});
    f.shell.text({TextEvent::Kind::Insert, "x", 0});
    f.shell.text({TextEvent::Kind::Backspace, "", 0});
    EXPECT_EQ(pass->text, "ñ1");
    EXPECT_EQ(pass->displayText(), "\u2022\u2022");
    f.shell.text({TextEvent::Kind::Backspace, "", 0});
    f.shell.text({TextEvent::Kind::Backspace, "", 0});
    EXPECT_EQ(pass->text, "");
}

}  // namespace
}  // namespace gira
