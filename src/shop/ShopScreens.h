// How the guitar shop is laid out: the list of guitars with their prices, and a guitar's page
// with its buy panel.
#pragma once

#include <string_view>

#include "engine/Control.h"
#include "levels/Rewards.h"

namespace gira {

void layOutShop(Clip& root, std::string_view idioma);  // "menuItems"
// A guitar's caption on the shop's list: its name, then its price, or that it is the player's.
std::string guitarCaption(const Guitar& g, std::string_view idioma, bool owned);
void layOutGuitarPage(Clip& root, const Guitar& guitar, std::string_view idioma);  // "itemN"

}  // namespace gira
