// A lane's note: frame 1 is idle (off the play field), frames 2 onward are its run down the lane.
// On reaching its last frame the note returns at once to frame 1 and stops, so the last frame is
// never shown; entering frame 1 clears the hit flag. The box follows the frame.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/Control.h"
#include "levels/LevelInfo.h"
#include "rhythm/PlayfieldGeometry.h"

namespace gira {

class NoteClip final : public Clip {
  public:
    NoteClip(Lane lane, int laneCount);

    Lane lane() const { return lane_; }
    int lastFrame() const { return frameCount(); }
    bool idle() const { return currentFrame() == 1; }

    // Jumps to frame 2 and plays; a running note restarts its run and keeps its hit flag.
    void launch() { gotoAndPlay(2); }
    // The tick at which the running note's centre meets the target line, seen from tick `now`:
    // it moves a frame a tick, gliding evenly between, so that moment is exactly the start of
    // tick now + (kCentredFrame - frame), however the ticks fall.
    std::int64_t centredTick(std::int64_t now) const {
        return now + playfield::kCentredFrame - currentFrame();
    }

    // The note's hit flag (`verdeOK`, `rojaOK`, ...): 0 or 1.
    int hitFlag = 0;

    // The box to draw `fraction` (0..1) of a tick after the current state: glides towards the
    // next frame's position while running, the state's box when idle.
    Box drawBox(double fraction) const;

  private:
    Lane lane_;
    int laneCount_;
};

// Where a running note is drawn at a fractional frame (its current frame plus the tick phase),
// for the painter's glide hook; nothing for another clip or an idle note.
std::optional<Box> noteBoxAt(const Clip& note, double frame);

// A short feedback animation (`good`, `bad`, `movCombo`, `guitar`, `movComboNeg`): idle at
// frame 1, restarted from frame 2, back to idle after its last frame.
class FeedbackClip final : public Clip {
  public:
    FeedbackClip(std::string name, Box box, int frameCount);
    void restart() { gotoAndPlay(2); }
    bool idle() const { return currentFrame() == 1; }
};

// The star bar `barraEstrellas`: drawn with a horizontal scale factor, 1 being its full length.
class StarBar final : public Control {
  public:
    StarBar(std::string name, Box box) : Control(std::move(name), ControlKind::Graphic, box) {
        value = 0.5f;
    }
    // Redraws the bar at `porcentaje`: 1 is its full drawn length; above 1 it is longer, below 0
    // mirrored about its origin. The drawing reads `value`.
    void redraw(double porcentaje) {
        scale = porcentaje;
        value = static_cast<float>(porcentaje);
    }
    double scale = 0.5;  // `porcentaje` as of the bar's last redraw
};

}  // namespace gira
