#include "protocol/EmailPattern.h"

namespace gira {

namespace {

bool wordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Pieces of `text` between separators: every piece must be a non-empty run of word characters.
// Returns the number of pieces, or 0 when one is empty or holds anything else.
template <typename IsSeparator>
std::size_t wordPieces(std::string_view text, IsSeparator isSeparator, std::size_t* lastLength) {
    std::size_t pieces = 0;
    std::size_t length = 0;
    for (char c : text) {
        if (isSeparator(c)) {
            if (length == 0) return 0;
            ++pieces;
            length = 0;
        } else if (wordChar(c)) {
            ++length;
        } else {
            return 0;
        }
    }
    if (length == 0) return 0;
    *lastLength = length;
    return pieces + 1;
}

}  // namespace

bool matchesEmailPattern(std::string_view text) {
    const auto at = text.find('@');
    if (at == std::string_view::npos) return false;
    std::size_t last = 0;
    // Before "@": word runs joined by single "-" or ".", no separator at either end.
    if (wordPieces(
            text.substr(0, at), [](char c) { return c == '-' || c == '.'; }, &last) == 0) {
        return false;
    }
    // After it: at least one label followed by ".", then the last label of 2 to 4. A second "@"
    // or a "-" is no word character, so it fails here.
    const std::size_t labels = wordPieces(
        text.substr(at + 1), [](char c) { return c == '.'; }, &last);
    return labels >= 2 && last >= 2 && last <= 4;
}

}  // namespace gira
