// The registration form's e-mail test: runs of word characters joined by single "-" or ".",
// then "@", then dot-ended labels of word characters and a last label of two to four. A word
// character is an ASCII letter, a digit or "_"; the whole text must match, nothing is trimmed.
#pragma once

#include <string_view>

namespace gira {

bool matchesEmailPattern(std::string_view text);

}  // namespace gira
