// Writing one setting into the user's settings file: the key's line replaced (every line that sets
// it, its trailing comment kept) or a line appended; every other byte of the file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gira {

std::string withSetting(std::string_view text, std::string_view key, std::string_view value);

// Writes `text` to `path` through a file beside it renamed into place, so a failure leaves the
// old file whole; a message on failure.
std::optional<std::string> replaceFile(const std::string& path, const std::string& text);

}  // namespace gira
