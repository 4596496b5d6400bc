// Input as the platform reports it, in stage coordinates, each event with its own timestamp.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Time.h"

namespace gira {

enum class HardwareKey { Back, Menu, Search, Other };

struct PointerEvent {
    enum class Phase { Down, Up, Move, Cancel } phase;
    std::int64_t pointerId;  // mouse: -1; each touch finger its own id
    float x, y;              // stage coordinates
    TimeUs time;
};

struct KeyEvent {
    HardwareKey key;
    TimeUs time;
};

// Keyboard keys that drive controls on desktop (lane keys), by index 1..5.
struct LaneKeyEvent {
    int lane;  // 1..5
    TimeUs time;
};

struct TextEvent {
    enum class Kind { Insert, Backspace } kind;
    std::string utf8;
    TimeUs time;
};

}  // namespace gira
