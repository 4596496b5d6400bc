// How the guitar shop is laid out: the list of guitars with their prices, and a guitar's page
// with its buy panel.
#pragma once

#include <string_view>

#include "engine/Control.h"
#include "levels/Rewards.h"

namespace gira {

void layOutShop(Clip& root, std::string_view idioma);                              // "menuItems"
void layOutGuitarPage(Clip& root, const Guitar& guitar, std::string_view idioma);  // "itemN"

}  // namespace gira
