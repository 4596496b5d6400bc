// The bands screen with fewer and more bands than the game has: every band's button on the
// stage, in level order, none over another, over the title or over the back button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/MenuScreens.h"

namespace gira {
namespace {

// A level table of `count` records, the game's records again under new band names past its own.
struct Bands {
    std::vector<std::string> names;
    std::vector<LevelInfo> levels;

    explicit Bands(int count) {
        names.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            LevelInfo level = levelTable()[static_cast<std::size_t>(i % kLevelCount)];
            level.number = i + 1;
            if (i >= kLevelCount) {
                names.push_back("Banda" + std::to_string(i + 1));
                level.bandPage.group = names.back();
                level.bandPage.title = names.back();
            }
            levels.push_back(level);
        }
    }
};

bool inside(const Box& b) {
    return b.x >= 0 && b.y >= 0 && b.right() <= kStageWidth && b.bottom() <= kStageHeight;
}

class BandList : public ::testing::TestWithParam<int> {};

TEST_P(BandList, EveryBandsButtonFitsTheStageInLevelOrder) {
    const Bands bands(GetParam());
    Clip root("menuArtistas", {0, 0, kStageWidth, kStageHeight}, 1);
    layOutBands(root, "ES", bands.levels);
    const Control* title = root.find("title");
    const Control* back = root.find("bVolver");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(back, nullptr);
    std::vector<const Control*> buttons;
    for (const LevelInfo& level : bands.levels) {
        const std::string name = "b" + std::string(level.bandPage.group);
        const Control* b = root.find(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->caption, level.bandPage.title);
        EXPECT_TRUE(inside(b->box)) << name << " at y " << b->box.y << "-" << b->box.bottom();
        EXPECT_FALSE(overlaps(b->box, title->box)) << name;
        EXPECT_FALSE(overlaps(b->box, back->box)) << name;
        // Tall enough to read and to touch.
        EXPECT_GE(b->box.h, 44) << name;
        for (const Control* other : buttons) {
            EXPECT_FALSE(overlaps(b->box, other->box)) << name << " over " << other->name();
        }
        // Level order: down a column, then the next column.
        if (!buttons.empty()) {
            const Box& before = buttons.back()->box;
            EXPECT_TRUE(b->box.y >= before.bottom() || b->box.x >= before.right())
                << name << " after " << buttons.back()->name();
        }
        buttons.push_back(b);
    }
}

// One band, the game's own, one more (the eighth of today's table) and twice as many (two
// columns).
INSTANTIATE_TEST_SUITE_P(Counts, BandList,
                         ::testing::Values(1, kLevelCount, kLevelCount + 1, 2 * kLevelCount));

}  // namespace
}  // namespace gira
