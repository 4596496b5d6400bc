// One input event into the game at its own moment: everything due before it runs first, so a tap
// is judged against the state in force when the finger came down, however late the loop noticed
// it. The window loop and the tests hand events over through this one path.
#pragma once

#include "engine/Scheduler.h"
#include "platform/PlatformEvent.h"

namespace gira {

class GameShell;
class Rooms;

// Runs the scheduler to `at` (the event's time on the game clock), then gives the event to the
// shell (lane keys to the rooms).
void dispatchInput(Scheduler& scheduler, GameShell& shell, Rooms& rooms, const PlatformEvent& event,
                   TimeUs at);

}  // namespace gira
