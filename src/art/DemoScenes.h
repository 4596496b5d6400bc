// Stand-in screens built from the display model, for the gallery and the drawing benchmark:
// they show every look of the vocabulary in realistic places before the real screens exist.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Control.h"

namespace gira::art {

struct DemoScene {
    std::string name;
    std::string language;
    std::unique_ptr<Clip> root;
};

std::vector<DemoScene> demoScenes();
// A busy play field: five lanes, all notes running, a burst playing. `step` moves the notes.
std::unique_ptr<Clip> demoPlayField(int step = 0);

}  // namespace gira::art
