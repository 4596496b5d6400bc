// Wires the rooms that add content to the shell's screens (tour, levels, login, shop, quiz ...).
#pragma once

namespace gira {

class GameShell;

void installRooms(GameShell& shell);

}  // namespace gira
