// Breaks a text into the lines a canvas draws: at character 13 and line feeds ("\r\n" counts
// once), and at spaces where a line would be wider than the box. A single word wider than the
// box is broken between characters.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gira {

// Where each character of a UTF-8 text begins (byte offsets, in order).
std::vector<std::size_t> characterStarts(std::string_view text);

std::vector<std::string> layoutLines(std::string_view text, float maxWidth,
                                     const std::function<float(std::string_view)>& width);

}  // namespace gira
