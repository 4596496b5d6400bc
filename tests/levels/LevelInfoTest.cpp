// The level table holds together: the screens, the tour and the band card read it by key, number
// and card frame, so each of those must name exactly one level.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "levels/LevelInfo.h"

namespace gira {
namespace {

TEST(LevelTable, NumbersKeysAndBandCardFramesNameOneLevelEach) {
    std::set<std::string_view> keys, groups;
    for (int i = 0; i < kLevelCount; ++i) {
        const LevelInfo& level = levelTable()[static_cast<std::size_t>(i)];
        EXPECT_EQ(level.number, i + 1);
        EXPECT_TRUE(keys.insert(level.key).second) << level.key;
        EXPECT_TRUE(groups.insert(level.bandPage.group).second) << level.bandPage.group;
        EXPECT_EQ(levelByKey(level.key), &level);
    }
    for (int frame = 1; frame <= kLevelCount; ++frame) {
        const LevelInfo* level = levelByCardFrame(frame);
        ASSERT_NE(level, nullptr) << "no band on card frame " << frame;
        EXPECT_EQ(level->bandPage.cardFrame, frame);
    }
    EXPECT_EQ(levelByCardFrame(0), nullptr);
    EXPECT_EQ(levelByCardFrame(kLevelCount + 1), nullptr);
}

TEST(LevelTable, AGateOpensOnlyAfterEarlierLevelsAndALockedOneSaysWhy) {
    for (const LevelInfo& level : levelTable()) {
        for (int before : level.tour.after) {
            EXPECT_GE(before, 1) << level.key;
            EXPECT_LT(before, level.number) << level.key;
        }
        // A gate that can be locked tells the player what it waits for, in both languages.
        const bool lockable = !level.tour.after.empty() || level.tour.fans > 0;
        EXPECT_EQ(!level.tour.lockedES.empty(), lockable) << level.key;
        EXPECT_EQ(!level.tour.lockedEN.empty(), lockable) << level.key;
        EXPECT_FALSE(level.tour.offerES.empty()) << level.key;
        EXPECT_FALSE(level.tour.offerEN.empty()) << level.key;
        EXPECT_GT(level.tour.gate.w, 0) << level.key;
        EXPECT_GT(level.tour.gate.h, 0) << level.key;
    }
}

}  // namespace
}  // namespace gira
