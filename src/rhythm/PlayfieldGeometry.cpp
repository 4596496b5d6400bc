/*
 * Turns lanes and note frames into boxes on the stage, and decides in whole numbers whether a note
 * overlaps its target. Notes, targets and buttons are cut from the same lane column, so they stay
 * aligned whatever the lane count.
 */
#include "rhythm/PlayfieldGeometry.h"

namespace gira::playfield {

namespace {
Box centredIn(const Box& column, float widthFraction, float centreY, float height) {
    const float w = column.w * widthFraction;
    return {column.x + (column.w - w) / 2.0f, centreY - height / 2.0f, w, height};
}
}  // namespace

Box laneColumn(Lane lane, int laneCount) {
    const float w = kStageWidth / static_cast<float>(laneCount);
    return {w * static_cast<float>(static_cast<int>(lane)), 0.0f, w, kStageHeight};
}

Box noteBox(Lane lane, int laneCount, double frame) {
    const Box column = laneColumn(lane, laneCount);
    if (frame < 2.0) {
        // The idle top is turned into a centre, -60 + 20 = -40, so the box ends at y -20, off the
        // stage.
        return centredIn(column, kNoteWidthOfLane, kIdleNoteY + kNoteHeight / 2.0f, kNoteHeight);
    }
    const double centre = kTargetCentreY + (frame - kCentredFrame) * kNoteSpeed;
    return centredIn(column, kNoteWidthOfLane, static_cast<float>(centre), kNoteHeight);
}

Box targetBox(Lane lane, int laneCount) {
    return centredIn(laneColumn(lane, laneCount), kTargetWidthOfLane, kTargetCentreY,
                     kTargetHeight);
}

bool noteOnTarget(int frame, std::int64_t elapsed, std::int64_t span) {
    // The centres lie (frame - kCentredFrame + elapsed / span) * kNoteSpeed apart; the boxes
    // overlap while that is under half their heights' sum. Multiplied through by span.
    constexpr auto speed = static_cast<std::int64_t>(kNoteSpeed);
    constexpr auto reach = static_cast<std::int64_t>(kNoteHeight + kTargetHeight) / 2;
    static_assert(speed == kNoteSpeed && reach * 2 == kNoteHeight + kTargetHeight);
    if (frame < 2 || span <= 0) return false;
    const std::int64_t apart = (frame - kCentredFrame) * span + elapsed;
    // Touching edges do not count. On frame 16 the centres are 72 px apart as the tick starts,
    // under the reach of 80; a quarter tick later they are 81 apart and the note is off.
    return (apart < 0 ? -apart : apart) * speed < reach * span;
}

Box buttonBox(Lane lane, int laneCount) {
    const Box column = laneColumn(lane, laneCount);
    return {column.x + kButtonInset, kButtonTop, column.w - 2 * kButtonInset, kButtonHeight};
}

Box failBarBox() {
    // Six frames past the target: 540 + 6 * 36 = 756, so the bar spans y 736 to 776.
    const float centre = kTargetCentreY + (kFailBarFrame - kCentredFrame) * kNoteSpeed;
    return {0.0f, centre - kFailBarHeight / 2.0f, kStageWidth, kFailBarHeight};
}

Box resultsFigureBox(int i) {
    const float gap = 8.0f;
    const float w = (kResultsFigures.w - 2 * gap) / 3.0f;
    return {kResultsFigures.x + static_cast<float>(i) * (w + gap), kResultsFigures.y, w,
            kResultsFigures.h};
}

Box resultsLaneBox(int i, int laneCount) {
    // The top of the area holds the rows' column headings.
    const float top = kResultsLanes.y + kResultsLaneHeadings;
    const float pitch = (kResultsLanes.h - kResultsLaneHeadings) /
                        static_cast<float>(laneCount < 1 ? 1 : laneCount);
    // Tight rows keep a 4 px gap: five lanes give a pitch of 26 and a height of 22, three give
    // about 43.3 and the capped 36.
    const float h = pitch < 40.0f ? pitch - 4.0f : 36.0f;
    return {kResultsLanes.x, top + static_cast<float>(i) * pitch + (pitch - h) / 2, kResultsLanes.w,
            h};
}

}  // namespace gira::playfield
