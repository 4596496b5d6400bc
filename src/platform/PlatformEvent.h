// One input event of the platform, tagged, as the app's loop drains them in arrival order.
#pragma once

#include <variant>

#include "platform/InputEvent.h"

namespace gira {

// The window was closed (or the system asked the app to end).
struct QuitEvent {
    TimeUs time;
};

using PlatformEvent = std::variant<PointerEvent, KeyEvent, LaneKeyEvent, TextEvent, QuitEvent>;

}  // namespace gira
