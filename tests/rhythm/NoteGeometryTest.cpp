// The note's run and the play field's geometry: on which note frames a note covers its target
// and the fail bar, in every lane of every lane count, and how long each lane's run lasts.
#include <gtest/gtest.h>

#include <set>

#include "levels/ChartRules.h"
#include "rhythm/NoteClip.h"
#include "rhythm/PlayfieldGeometry.h"

namespace gira {
namespace {

struct LaneSetup {
    Lane lane;
    int laneCount;
    int lastFrame;
};

class NoteOnItsLane : public ::testing::TestWithParam<LaneSetup> {};

TEST_P(NoteOnItsLane, CoversTargetOn12To16AndFailBarOn19To21Only) {
    const auto [lane, laneCount, lastFrame] = GetParam();
    NoteClip note(lane, laneCount);
    ASSERT_EQ(note.lastFrame(), lastFrame);
    const Box target = playfield::targetBox(lane, laneCount);
    const Box bar = playfield::failBarBox();
    EXPECT_FALSE(overlaps(note.box, target));
    EXPECT_FALSE(overlaps(note.box, bar));
    EXPECT_LE(note.box.bottom(), 0.0f);  // idle: above the stage

    note.launch();
    std::set<int> onTarget, onBar, shown;
    while (!note.idle()) {
        shown.insert(note.currentFrame());
        if (overlaps(note.box, target)) onTarget.insert(note.currentFrame());
        if (overlaps(note.box, bar)) onBar.insert(note.currentFrame());
        // Other lanes' targets are never covered.
        for (int other = 0; other < laneCount; ++other) {
            if (other == static_cast<int>(lane)) continue;
            EXPECT_FALSE(
                overlaps(note.box, playfield::targetBox(static_cast<Lane>(other), laneCount)));
        }
        note.advance();
    }
    EXPECT_EQ(onTarget, (std::set<int>{12, 13, 14, 15, 16}));
    EXPECT_EQ(onBar, (std::set<int>{19, 20, 21}));
    EXPECT_EQ(*shown.rbegin(), lastFrame - 1);  // the last frame is never shown
    EXPECT_EQ(static_cast<int>(shown.size()), noteRunTicks(lane));
}

TEST_P(NoteOnItsLane, DrawBoxGlidesBetweenTheStateBoxes) {
    const auto [lane, laneCount, lastFrame] = GetParam();
    NoteClip note(lane, laneCount);
    EXPECT_EQ(note.drawBox(0.5).y, note.box.y);  // idle stands still
    note.launch();
    for (int i = 0; i < 10; ++i) note.advance();
    const Box now = note.box;
    EXPECT_EQ(note.drawBox(0.0).y, now.y);
    const float half = note.drawBox(0.5).y;
    note.advance();
    EXPECT_GT(half, now.y);
    EXPECT_LT(half, note.box.y);
    EXPECT_FLOAT_EQ(half, (now.y + note.box.y) / 2);
    (void)lastFrame;
}

INSTANTIATE_TEST_SUITE_P(
    Lanes, NoteOnItsLane,
    ::testing::Values(LaneSetup{Lane::Verde, 3, 26}, LaneSetup{Lane::Roja, 3, 26},
                      LaneSetup{Lane::Rosa, 3, 27}, LaneSetup{Lane::Verde, 4, 26},
                      LaneSetup{Lane::Azul, 4, 26}, LaneSetup{Lane::Rosa, 5, 27},
                      LaneSetup{Lane::Azul, 5, 26}, LaneSetup{Lane::Naranja, 5, 28}),
    [](const auto& info) {
        return std::string(laneWord(info.param.lane)) + "Of" + std::to_string(info.param.laneCount);
    });

TEST(NoteClip, ReturnToIdleClearsTheFlagAndARelaunchKeepsIt) {
    NoteClip note(Lane::Rosa, 3);
    note.launch();
    note.hitFlag = 1;
    for (int i = 0; i < 5; ++i) note.advance();
    note.launch();  // restart while running
    EXPECT_EQ(note.currentFrame(), 2);
    EXPECT_TRUE(note.playing());
    EXPECT_EQ(note.hitFlag, 1);
    int ticks = 0;
    while (!note.idle()) {
        note.advance();
        ++ticks;
    }
    EXPECT_EQ(ticks, 25);
    EXPECT_EQ(note.hitFlag, 0);
    EXPECT_FALSE(note.playing());
    note.advance();
    EXPECT_TRUE(note.idle());  // stays stopped at frame 1
}

TEST(FeedbackClip, PlaysOnceFromFrameTwoAndRestsAtFrameOne) {
    FeedbackClip clip("good", {}, 6);
    clip.advance();
    EXPECT_TRUE(clip.idle());
    clip.restart();
    EXPECT_EQ(clip.currentFrame(), 2);
    for (int i = 0; i < 4; ++i) clip.advance();
    EXPECT_EQ(clip.currentFrame(), 6);
    clip.advance();
    EXPECT_TRUE(clip.idle());
    clip.advance();
    EXPECT_TRUE(clip.idle());
}

}  // namespace
}  // namespace gira
