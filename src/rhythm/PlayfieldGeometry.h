// Where the play field lies on the 480x800 stage (y downward) and the path each note takes down
// its lane. All numbers of the field live here.
//
// The judgement depends on two facts of this geometry, checked by the tests:
//  - a running note overlaps its target on note frames 12..16 exactly (centred at frame 14,
//    kTicksLaunchToTarget ticks after its launch) and the fail bar on frames 19..21 exactly;
//  - an idle note (frame 1) waits above the top edge, overlapping neither.
// Notes move kNoteSpeed pixels per frame, so their centre is at
//   kTargetCentreY + (frame - kCentredFrame) * kNoteSpeed.
// Target: 120 px high, note 40 px: they overlap while the centres are less than 80 px apart,
// i.e. within two frames of frame 14 (72 px) but not three (108 px).
// Fail bar: 40 px high, centred where the note is at frame 20: overlap within one frame (36 px
// < 40 px), not two (72 px).
#pragma once

#include <cstdint>

#include "engine/Box.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"

namespace gira::playfield {

constexpr int kCentredFrame = 2 + kTicksLaunchToTarget;  // 14
constexpr float kNoteSpeed = 36.0f;                      // px per frame
constexpr float kNoteHeight = 40.0f;
constexpr float kNoteWidthOfLane = 0.70f;  // fraction of the lane's column
constexpr float kTargetCentreY = 540.0f;
constexpr float kTargetHeight = 120.0f;
constexpr float kTargetWidthOfLane = 0.84f;
constexpr int kFailBarFrame = 20;  // the note frame centred on the fail bar
constexpr float kFailBarHeight = 40.0f;
constexpr float kIdleNoteY = -60.0f;  // top of an idle note: above the stage
constexpr float kButtonTop = 616.0f;  // lane buttons, between the targets and the fail bar
constexpr float kButtonHeight = 112.0f;
constexpr float kButtonInset = 4.0f;

// The star bar: scale 1 is its full length, drawn from its left edge (negative scales mirror
// it about that edge).
constexpr Box kStarBar = {40.0f, 24.0f, 400.0f, 20.0f};
constexpr Box kScore = {250.0f, 62.0f, 190.0f, 56.0f};
constexpr Box kGood = {140.0f, 400.0f, 200.0f, 60.0f};
constexpr Box kBad = {140.0f, 400.0f, 200.0f, 60.0f};
constexpr Box kMovCombo = {90.0f, 300.0f, 300.0f, 80.0f};
constexpr Box kGuitar = {170.0f, 130.0f, 140.0f, 140.0f};
constexpr Box kMovComboNeg = {90.0f, 300.0f, 300.0f, 80.0f};
constexpr Box kSongCard = {24.0f, 150.0f, 432.0f, 420.0f};
constexpr Box kStage = {0.0f, 0.0f, kStageWidth, kStageHeight};

// The results frame, top to bottom: the header (on the full-stage panel), the final star bar
// turning into fans, the score / fans / cash figures, a row per lane, the result text and the
// way back to the tour.
constexpr Box kResultsStars = {20.0f, 96.0f, 440.0f, 108.0f};
constexpr Box kResultsFigures = {20.0f, 214.0f, 440.0f, 84.0f};
constexpr Box kResultsLanes = {20.0f, 308.0f, 440.0f, 146.0f};
constexpr float kResultsLaneHeadings = 20.0f;  // the band at its top for the column headings
constexpr Box kResultText = {20.0f, 462.0f, 440.0f, 208.0f};
constexpr Box kBackButton = {60.0f, 684.0f, 360.0f, 88.0f};
constexpr Box kReplayMark = {12.0f, 24.0f, 112.0f, 34.0f};  // "a replay", beside the results' title
// Figure i (0 score, 1 fans, 2 cash) of the figures row; lane i of laneCount of the lane rows.
Box resultsFigureBox(int i);
Box resultsLaneBox(int i, int laneCount);

// The lane's column: the stage width shared by the level's lanes.
Box laneColumn(Lane lane, int laneCount);
// The note's box on a frame of its run; a fractional frame gives the in-between position for
// drawing between ticks. Frame 1 (or below 2) is the idle position above the stage.
Box noteBox(Lane lane, int laneCount, double frame);
Box targetBox(Lane lane, int laneCount);
// Whether a running note on `frame`, `elapsed` µs into a tick `span` µs long (0 <= elapsed <
// span), is drawn over its target: its box then is noteBox(frame + elapsed / span). Decided on
// integers, so every build and machine judges a tap alike.
bool noteOnTarget(int frame, std::int64_t elapsed, std::int64_t span);
Box buttonBox(Lane lane, int laneCount);
Box failBarBox();

}  // namespace gira::playfield
