// The level table holds together: the screens, the tour and the band card read it by key, number
// and card frame, so each of those must name exactly one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "levels/ChartRules.h"
#include "levels/LevelInfo.h"
#include "levels/LevelListing.h"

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

// The chart rules a record sets must be ones a chart can keep: a closest gap tighter than the
// easy spacing, and a fixed opening that starts at the level's first launch on its own lanes.
TEST(LevelTable, ChartShapesFitTheirLevels) {
    for (const LevelInfo& level : levelTable()) {
        EXPECT_GE(level.chart.closestGap, 0) << level.key;
        EXPECT_LT(level.chart.closestGap, kMinSameLaneGapEasy) << level.key;
        const auto& opening = level.chart.opening;
        if (opening.empty()) continue;
        EXPECT_EQ(opening.front().frame, level.firstLaunch) << level.key;
        for (std::size_t i = 0; i < opening.size(); ++i) {
            EXPECT_TRUE(levelHasLane(level, opening[i].lane)) << level.key;
            if (i > 0) {
                EXPECT_GT(opening[i].frame, opening[i - 1].frame) << level.key;
            }
        }
    }
}

// The tools read this listing field by field: a text with a tab or a line break in it, or a field
// too many, would shift every field after it.
TEST(LevelListing, OneLinePerLevelWithTwelveFieldsInLevelOrder) {
    const std::string text = levelListing();
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the listing ends without a line feed";
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            fields.push_back(line.substr(from, tab - from));
        }
        fields.push_back(line.substr(from));
        lines.push_back(fields);
    }
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLevelCount) + 1);
    EXPECT_EQ(lines[0][0].rfind("#", 0), 0u);
    EXPECT_EQ(lines[0].size(), 12u);
    for (const LevelInfo& level : levelTable()) {
        const auto& f = lines[static_cast<std::size_t>(level.number)];
        ASSERT_EQ(f.size(), 12u) << level.key;
        EXPECT_EQ(f[0], std::to_string(level.number));
        EXPECT_EQ(f[1], level.key);
        EXPECT_EQ(f[2], level.band);
        EXPECT_EQ(f[3], level.song);
        EXPECT_EQ(std::count(f[4].begin(), f[4].end(), ',') + 1, level.lanes) << level.key;
        EXPECT_EQ(f[9], std::to_string(level.beats));
        EXPECT_EQ(f[11] == "-", level.chart.opening.empty()) << level.key;
    }
}

}  // namespace
}  // namespace gira
