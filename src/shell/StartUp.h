// The start-up sequence, frames 1 to 5 of the main sequence: the preload with its bar (the
// sequence moves on when the load is done, if it is still there), three splashes of three seconds
// each on the shared timer `tiempo`, and the language choice, which shows the banner and leads to
// the start menu.
#pragma once

#include <memory>
#include <vector>

#include "engine/Timer.h"
#include "shell/ScreenTable.h"

namespace gira {

class GameShell;

class StartUp {
  public:
    explicit StartUp(GameShell& shell) : shell_(shell) {}

    // The rows of frames 1 to 5.
    std::vector<ScreenRow> rows();
    // The shared timer, made on the first splash (null before).
    Timer* tiempo() const { return tiempo_.get(); }

  private:
    void setUp(int frame, Clip& root);
    void loading();

    GameShell& shell_;
    std::unique_ptr<Timer> tiempo_;
};

}  // namespace gira
