// The settings screen "ajustes", reached from the main menu: the language, the music's and the
// effects' loudness, how the stage fills the screen, and the latency calibration. Each choice is
// written into the player's settings and is in force at once.
#pragma once

#include <functional>

namespace gira {

class ScreenContext;

// Loudness moves in these steps, 0 to 100 percent.
constexpr int kVolumeStep = 10;

// Adds "ajustes" to the main sequence; `calibrate` starts the calibration's screens.
void installSettings(ScreenContext& shell, std::function<void()> calibrate);

}  // namespace gira
