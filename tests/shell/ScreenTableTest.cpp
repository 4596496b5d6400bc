// The screen table: the menus' rows, then one row per level record, numbered on without a gap.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/ScreenTable.h"

namespace gira {
namespace {

TEST(ScreenTable, FramesRunInOrderAndEveryLevelHasItsScreenBackToTheTour) {
    std::set<std::string_view> ids;
    for (int frame = 1; frame <= kScreenCount; ++frame) {
        const ScreenRow& row = screenRow(frame);
        EXPECT_EQ(row.frame, frame);
        if (!row.id.empty()) {
            EXPECT_TRUE(ids.insert(row.id).second) << row.id;
            EXPECT_EQ(frameOf(row.id), frame) << row.id;
        }
        EXPECT_EQ(levelByKey(row.id) != nullptr, frame > kMenuScreenCount) << frame;
    }
    for (const LevelInfo& level : levelTable()) {
        const ScreenRow& row = screenRow(frameOf(level.key));
        EXPECT_EQ(row.frame, kMenuScreenCount + level.number) << level.key;
        EXPECT_EQ(row.back, "tour") << level.key;
        EXPECT_EQ(row.what, "level " + std::to_string(level.number));
    }
    EXPECT_EQ(frameOf("lvl9_9"), 0);
}

}  // namespace
}  // namespace gira
