/*
 * Picks each event's receiver by its type at compile time, once the scheduler has caught up; a
 * type with no branch is dropped silently.
 */
#include "app/InputDispatch.h"

#include <type_traits>
#include <variant>

#include "app/Rooms.h"
#include "shell/GameShell.h"

namespace gira {

void dispatchInput(Scheduler& scheduler, GameShell& shell, Rooms& rooms, const PlatformEvent& event,
                   TimeUs at) {
    // Has to precede the visit, since work due earlier may still change the state the handlers
    // read.
    scheduler.runUntil(at);
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, PointerEvent>)
                shell.pointer(e);
            else if constexpr (std::is_same_v<T, KeyEvent>)
                shell.key(e.key);
            else if constexpr (std::is_same_v<T, LaneKeyEvent>)
                rooms.laneKey(e.lane);
            else if constexpr (std::is_same_v<T, TextEvent>)
                shell.text(e);
            else if constexpr (std::is_same_v<T, QuitEvent>)
                shell.close();
        },
        event);
}

}  // namespace gira
