// The case folding that makes names and e-mail addresses unique keys: what the store indexes
// and every login and registration looks up.
#pragma once

#include <string>
#include <string_view>

namespace gira::server {

// Letter case folded: ASCII and the Latin-1 letters (Á, Ñ, Ü, ...); other text is kept as is.
std::string foldCase(std::string_view text);

}  // namespace gira::server
