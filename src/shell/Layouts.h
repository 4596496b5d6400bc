// How each screen of the main sequence is laid out: its named controls, their boxes in stage
// coordinates, and the look ids and captions the art layer draws them by.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Control.h"

namespace gira {

// A fresh display tree for a frame of the main sequence (levels excepted: their stage builds
// its own). `idioma` picks the texts of drawn content that has no language panel.
std::unique_ptr<Clip> buildScreen(int frame, std::string_view idioma);

// A panel with one frame labelled "ES" and one labelled "EN", each holding a text block (drawn
// by `textLook`, in `textBox` or else the panel's box).
Clip& addLanguagePanel(Control& parent, std::string name, Box box, std::string look,
                       std::string_view textES, std::string_view textEN,
                       const std::string& textLook = "text.page",
                       std::optional<Box> textBox = std::nullopt);

}  // namespace gira
