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

ScreenRow row(int frame, std::string id) {
    return ScreenRow{.frame = frame, .id = std::move(id)};
}

struct RefusedCase {
    const char* why;
    int frame;
    const char* id;
};

class ScreenTableRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScreenTableRefuses, ARowThatDoesNotFit) {
    ScreenTable table;
    table.add(row(2, ""));
    table.add(row(6, "menu1"));
    const RefusedCase& c = GetParam();
    EXPECT_THROW(table.add(row(c.frame, c.id)), std::logic_error) << c.why;
    // The table is as it was.
    EXPECT_EQ(table.unclaimed().size(), static_cast<std::size_t>(kScreenCount - 2)) << c.why;
    EXPECT_EQ(table.frameOf("menu1"), 6) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTableRefuses,
                         ::testing::Values(RefusedCase{"frame 0", 0, "x"},
                                           RefusedCase{"after the last", kScreenCount + 1, "x"},
                                           RefusedCase{"a frame taken", 6, "other"},
                                           RefusedCase{"a start-up frame taken", 2, ""},
                                           RefusedCase{"an id taken", 7, "menu1"},
                                           RefusedCase{"an id in the start-up", 3, "splash"},
                                           RefusedCase{"no id after the start-up", 7, ""}));

TEST(ScreenTable, AnswersForFramesAndIds) {
    ScreenTable table;
    table.add(ScreenRow{.frame = 7, .id = "loginSinReg", .back = "menu1"});
    EXPECT_EQ(table.frameOf("loginSinReg"), 7);
    EXPECT_EQ(table.frameOf("menu1"), 0);  // a back target is no row of its own
    EXPECT_EQ(table.frameOf(""), 0);       // the start-up frames have no id to go to
    EXPECT_EQ(table.row(7).back, "menu1");
    EXPECT_EQ(table.row(8).frame, 8);  // an unclaimed frame is numbered, and empty
    EXPECT_EQ(table.row(8).id, "");
    const auto unclaimed = table.unclaimed();
    ASSERT_EQ(unclaimed.size(), static_cast<std::size_t>(kScreenCount - 1));
    EXPECT_EQ(unclaimed[5], 6);
    EXPECT_EQ(unclaimed[6], 8);
}

TEST(ScreenTable, BuildsAFreshTreeFromTheLayoutInTheLanguage) {
    ScreenTable table;
    int layouts = 0;
    table.add(ScreenRow{.frame = 35,
                        .id = "tour",
                        .layout =
                            [&](Clip& root, std::string_view idioma) {
                                ++layouts;
                                root.add(std::make_unique<Button>(
                                    std::string("b") + std::string(idioma), Box{0, 0, 10, 10}));
                            },
                        .look = "bg.map"});
    auto first = table.build(35, "EN");
    auto second = table.build(35, "ES");
    EXPECT_EQ(layouts, 2);
    EXPECT_EQ(first->name(), "tour");
    EXPECT_EQ(first->look, "bg.map");
    EXPECT_NE(first->find("bEN"), nullptr);
    EXPECT_NE(second->find("bES"), nullptr);
    // A row with no layout builds an empty screen on the club background.
    auto empty = table.build(9, "ES");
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
