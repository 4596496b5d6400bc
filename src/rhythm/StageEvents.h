// What a level stage tells the outside world as it plays (sounds, music sync, statistics). Every
// call comes from inside the stage's tick or tap handling, after the stage's own values changed.
#pragma once

#include "levels/LevelInfo.h"

namespace gira {

class StageEvents {
  public:
    virtual ~StageEvents() = default;
    virtual void onStart() {}                      // the stage is created at its frame 1 (tick 0)
    virtual void onLaunch(Lane, int /*frame*/) {}  // a note jumps to its frame 2
    virtual void onHit(Lane) {}
    virtual void onWrongTap(Lane) {}
    virtual void onMiss(Lane) {}
    virtual void onComboBonus() {}
    virtual void onComboPenalty() {}
    virtual void onResults() {}  // the stage stopped on its results frame
};

}  // namespace gira
