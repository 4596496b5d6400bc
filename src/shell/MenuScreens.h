// The shell's own screens after the start-up: the two menus, the amplifier's and the clubs' and
// artists' pages, and the information pages.
#pragma once

#include <span>
#include <string_view>

#include "engine/Control.h"
#include "levels/LevelInfo.h"

namespace gira {

class GameShell;

void addMenuScreens(GameShell& shell);

// The bands screen's controls for these levels' bands, one button each in level order, spaced to
// fit the stage under the title however many there are.
void layOutBands(Clip& root, std::string_view idioma, std::span<const LevelInfo> levels);

}  // namespace gira
