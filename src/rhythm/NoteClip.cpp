/*
 * Moves a note down its lane by giving its frames scripts that set the box from the play field's
 * geometry, and works out in-between boxes for drawing without changing the clip.
 */
#include "rhythm/NoteClip.h"

#include <algorithm>

#include "levels/ChartRules.h"
#include "rhythm/Lanes.h"
#include "rhythm/PlayfieldGeometry.h"

namespace gira {

NoteClip::NoteClip(Lane lane, int laneCount)
    : Clip(std::string(laneNames(lane).note), playfield::noteBox(lane, laneCount, 1),
           noteLastFrame(lane)),
      lane_(lane),
      laneCount_(laneCount) {
    setScript(1, [this] {
        hitFlag = 0;
        box = playfield::noteBox(lane_, laneCount_, 1);
    });
    for (int f = 2; f < lastFrame(); ++f) {
        setScript(f, [this, f] { box = playfield::noteBox(lane_, laneCount_, f); });
    }
    setScript(lastFrame(), [this] { gotoAndStop(1); });
}

Box NoteClip::drawBox(double fraction) const {
    // A stopped note keeps its box. A running one on frame 14 with fraction 0.5 is drawn at frame
    // 14.5, 18 px below the target's centre.
    if (idle() || !playing()) return box;
    const double f = currentFrame() + std::clamp(fraction, 0.0, 1.0);
    return playfield::noteBox(lane_, laneCount_, f);
}

std::optional<Box> noteBoxAt(const Clip& note, double frame) {
    const auto* clip = dynamic_cast<const NoteClip*>(&note);
    if (clip == nullptr || clip->idle()) return std::nullopt;
    // Takes the whole frames off to recover the tick phase: 14.25 on frame 14 gives 0.25.
    return clip->drawBox(static_cast<float>(frame - clip->currentFrame()));
}

FeedbackClip::FeedbackClip(std::string name, Box box, int frameCount)
    : Clip(std::move(name), box, frameCount) {
    setScript(1, [this] { stop(); });
}

}  // namespace gira
