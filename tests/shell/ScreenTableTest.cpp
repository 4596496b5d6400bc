// The screen table: which rows it takes, what it answers for frames and ids, and the tree a
// row's layout builds; the game's table (the menus' rows, then one row per level record,
// numbered on without a gap); and the shell refusing to start with a frame no room gave a screen.
#include "shell/ScreenTable.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "support/ShellFixture.h"

namespace gira {
namespace {

// A row of the start-up (a frame, no id) or of the order (an id, the frame its place gives).
ScreenRow startUpRow(int frame) {
    return ScreenRow{.frame = frame};
}
ScreenRow row(std::string_view id) {
    return ScreenRow{.id = ScreenId(id)};
}

struct RefusedCase {
    const char* why;
    ScreenRow row;
};

class ScreenTableRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScreenTableRefuses, ARowThatDoesNotFit) {
    ScreenTable table;
    table.add(startUpRow(2));
    table.add(row("menu1"));
    const RefusedCase& c = GetParam();
    EXPECT_THROW(table.add(c.row), std::logic_error) << c.why;
    // The table is as it was.
    EXPECT_EQ(table.unclaimed().size(), static_cast<std::size_t>(kScreenCount - 2)) << c.why;
    EXPECT_EQ(table.frameOf("menu1"), kStartUpFrames + 1) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTableRefuses,
                         ::testing::Values(RefusedCase{"an id the order lacks", row("menu3")},
                                           RefusedCase{"an id misspelt", row("Menu2")},
                                           RefusedCase{"an id taken", row("menu1")},
                                           RefusedCase{"a key no level has", row("lvl9_9")},
                                           RefusedCase{"frame 0 without an id", startUpRow(0)},
                                           RefusedCase{"no id after the start-up",
                                                       startUpRow(kStartUpFrames + 1)},
                                           RefusedCase{"a start-up frame taken", startUpRow(2)}));

// The frames scripts, dumps and tests name: a screen keeps its frame as the order grows, so a
// new screen goes after these, never between them.
struct KeptFrame {
    const char* id;
    int frame;
};
constexpr KeptFrame kKeptFrames[] = {
    {"menu1", 6},      {"loginSinReg", 7},   {"loginConReg", 8},
    {"registro", 9},   {"info", 10},         {"menu2", 11},
    {"info2", 12},     {"menuAmpli", 13},    {"infoAmpli", 14},
    {"creditos", 15},  {"logros", 16},       {"menuRanking", 17},
    {"ranking", 18},   {"moreApps", 19},     {"menuClubsArtistas", 20},
    {"infoClubs", 21}, {"menuArtistas", 22}, {"infoArtistas", 23},
    {"menuClubs", 24}, {"menuItems", 25},    {"infoItems", 26},
    {"item1", 27},     {"item2", 28},        {"item3", 29},
    {"item4", 30},     {"item5", 31},        {"menuQuiz", 32},
    {"infoQuiz", 33},  {"quiz", 34},         {"tour", 35},
    {"ajustes", 36},
};

TEST(ScreenTable, EveryScreenKeepsTheFrameItHad) {
    testing::ShellFixture f;
    for (const KeptFrame& k : kKeptFrames) {
        EXPECT_EQ(f.shell.screens().frameOf(k.id), k.frame) << k.id;
    }
    // The levels follow the menus' screens, in level order.
    EXPECT_EQ(f.shell.screens().frameOf("lvl1_1"), kMenuScreenCount + 1);
}

TEST(ScreenTable, AnswersForFramesAndIds) {
    ScreenTable table;
    const int frame = table.add(ScreenRow{.id = screen::kLoginSinReg, .back = screen::kMenu1});
    EXPECT_EQ(frame, ScreenTable::frameInOrder("loginSinReg"));
    EXPECT_EQ(table.frameOf("loginSinReg"), frame);
    EXPECT_EQ(table.frameOf("menu1"), 0);  // a back target is no row of its own
    EXPECT_EQ(table.frameOf(""), 0);       // the start-up frames have no id to go to
    EXPECT_EQ(table.row(frame).back, "menu1");
    EXPECT_EQ(table.row(frame + 1).frame, frame + 1);  // an unclaimed frame is numbered, and empty
    EXPECT_TRUE(table.row(frame + 1).id.empty());
    const auto unclaimed = table.unclaimed();
    ASSERT_EQ(unclaimed.size(), static_cast<std::size_t>(kScreenCount - 1));
    EXPECT_EQ(unclaimed[static_cast<std::size_t>(frame - 2)], frame - 1);
    EXPECT_EQ(unclaimed[static_cast<std::size_t>(frame - 1)], frame + 1);
    // A given frame on an id's row gives way to its place in the order.
    ScreenTable other;
    EXPECT_EQ(other.add(ScreenRow{.frame = 1, .id = screen::kTour}), table.frameInOrder("tour"));
}

TEST(ScreenTable, BuildsAFreshTreeFromTheLayoutInTheLanguage) {
    ScreenTable table;
    int layouts = 0;
    const int tour =
        table.add(ScreenRow{.id = screen::kTour,
                            .layout =
                                [&](Clip& root, std::string_view idioma) {
                                    ++layouts;
                                    root.add(std::make_unique<Button>(
                                        std::string("b") + std::string(idioma), Box{0, 0, 10, 10}));
                                },
                            .look = "bg.map"});
    auto first = table.build(tour, "EN");
    auto second = table.build(tour, "ES");
    EXPECT_EQ(layouts, 2);
    EXPECT_EQ(first->name(), "tour");
    EXPECT_EQ(first->look, "bg.map");
    EXPECT_NE(first->find("bEN"), nullptr);
    EXPECT_NE(second->find("bES"), nullptr);
    // A row with no layout builds an empty screen on the club background.
    auto empty = table.build(tour - 1, "ES");
    EXPECT_TRUE(empty->children().empty());
    EXPECT_EQ(empty->look, "bg.club");
}

TEST(ScreenTable, TheGameGivesEveryFrameItsScreen) {
    testing::ShellFixture f;
    EXPECT_TRUE(f.shell.screens().unclaimed().empty());
    for (const ScreenRow& r : f.shell.screens().rows()) {
        EXPECT_TRUE(r.layout || r.makeRoot) << r.frame << " " << r.id << " draws nothing";
        if (!r.back.empty()) {
            EXPECT_NE(f.shell.screens().frameOf(r.back), 0) << r.id;
        }
    }
}

TEST(ScreenTable, FramesRunInOrderAndEveryLevelHasItsScreenBackToTheTour) {
    testing::ShellFixture f;
    const ScreenTable& table = f.shell.screens();
    std::set<std::string_view> ids;
    for (int frame = 1; frame <= kScreenCount; ++frame) {
        const ScreenRow& row = table.row(frame);
        EXPECT_EQ(row.frame, frame);
        if (!row.id.empty()) {
            EXPECT_TRUE(ids.insert(row.id).second) << row.id;
            EXPECT_EQ(table.frameOf(row.id), frame) << row.id;
        }
        EXPECT_EQ(levelByKey(row.id) != nullptr, frame > kMenuScreenCount) << frame;
    }
    for (const LevelInfo& level : levelTable()) {
        const ScreenRow& row = table.row(table.frameOf(level.key));
        EXPECT_EQ(row.frame, kMenuScreenCount + level.number) << level.key;
        EXPECT_EQ(row.back, "tour") << level.key;
        EXPECT_EQ(row.what, "level " + std::to_string(level.number));
    }
    EXPECT_EQ(table.frameOf("lvl9_9"), 0);
}

TEST(ScreenTable, TheShellDoesNotStartWithAFrameNoRoomGaveAScreen) {
    testing::ShellFixture pieces;  // its platform pieces, for a second shell that no rooms join
    GameShell bare(pieces.scheduler,
                   ShellPlatform{pieces.log, pieces.browser, pieces.banner, pieces.assets,
                                 pieces.random, pieces.record, pieces.http},
                   pieces.settings);
    try {
        bare.start();
        ADD_FAILURE() << "a shell with no rooms started";
    } catch (const std::logic_error& e) {
        // The shell's own screens are there; the rooms' are named.
        EXPECT_NE(std::string(e.what()).find(" 7 8 9 "), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find(" 6 "), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace gira
