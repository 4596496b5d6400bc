#include "platform/audio/Soundfont.h"

#include <cstdlib>
#include <filesystem>

namespace gira {

const std::vector<std::string>& standardSoundfontPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",       "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",         "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2",       "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/local/share/sounds/sf2/default-GM.sf2", "/usr/local/share/soundfonts/default.sf2",
    };
    return paths;
}

namespace {

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

SoundfontChoice findSoundfont(const std::string& explicitPath,
                              const std::vector<std::string>& candidates) {
    if (!explicitPath.empty()) {
        if (isFile(explicitPath)) return {explicitPath, {}};
        return {std::nullopt, "soundfont " + explicitPath + " not found; the game plays silently"};
    }
    if (const char* env = std::getenv("GIRA_SOUNDFONT"); env != nullptr && *env != '\0') {
        if (isFile(env)) return {std::string(env), {}};
        return {std::nullopt, std::string("soundfont ") + env +
                                  " (GIRA_SOUNDFONT) not found; the game plays silently"};
    }
    std::string looked;
    for (const std::string& path : candidates) {
        if (isFile(path)) return {path, {}};
        looked += (looked.empty() ? "" : ", ") + path;
    }
    return {std::nullopt,
            "no General MIDI soundfont found (looked in " + looked + "); the game plays silently"};
}

}  // namespace gira
