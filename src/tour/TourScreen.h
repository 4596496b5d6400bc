// How the tour map is laid out: a gate per level along the road, the message line, and the
// contract offer that slides in over the map.
#pragma once

#include <string_view>

#include "engine/Control.h"

namespace gira {

void layOutTour(Clip& root, std::string_view idioma);  // "tour"

}  // namespace gira
