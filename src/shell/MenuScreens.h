// The shell's own screens after the start-up: the two menus, the amplifier's and the clubs' and
// artists' pages, and the information pages.
#pragma once

namespace gira {

class GameShell;

void addMenuScreens(GameShell& shell);

}  // namespace gira
