#include "shell/Rooms.h"

#include "rhythm/TourMap.h"
#include "shell/GameShell.h"

namespace gira {

void installRooms(GameShell& shell) { installTour(shell); }

}  // namespace gira
