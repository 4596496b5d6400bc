// Finding a General MIDI soundfont at run time: an explicit path wins, else the GIRA_SOUNDFONT
// environment variable, else the first standard location that holds a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gira {

// Where Debian and other systems put General MIDI soundfonts, best sounding first.
const std::vector<std::string>& standardSoundfontPaths();

struct SoundfontChoice {
    std::optional<std::string> path;
    std::string problem;  // set when no path: a line for the start-up log
};

// `explicitPath` non-empty: only that file is considered. `candidates`: where to search.
SoundfontChoice findSoundfont(
    const std::string& explicitPath,
    const std::vector<std::string>& candidates = standardSoundfontPaths());

}  // namespace gira
