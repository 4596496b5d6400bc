// gira: the game. With a window (SDL2) by default; `--headless --script FILE` runs the real game
// on a virtual clock with no window, driven by a script.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Frontend.h"
#include "app/HeadlessPieces.h"
#include "app/MountedAssets.h"
#include "levels/LevelListing.h"
#include "platform/PlaceholderBanner.h"
#include "platform/audio/FreedMemory.h"
#include "platform/audio/SdlAudio.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/SeededRandom.h"
#include "platform/sdl/SdlBrowser.h"
#include "platform/sdl/SdlDebugLog.h"
#include "platform/sqlite/SqliteRecord.h"
#include "shell/ScreenIds.h"
#include "shell/Settings.h"

namespace fs = std::filesystem;
using namespace gira;

namespace {

// What the command line asked for. An empty string means the option was not given, so an empty
// script name counts as no script.
struct Options {
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string settingsFile;
    std::string assetsDir;
    bool autoplay = false;
    std::string watch;
    std::string language;
    bool calibrate = false;
    bool help = false;
    bool listLevels = false;
    bool listScreens = false;
};

// Goes to standard output for --help and to standard error after a bad command line. It is written
// by hand, so an option added to parse() needs its line here too.
const char* kUsage =
    "usage: gira [--headless --script FILE] [--data-dir DIR] [--settings FILE]\n"
    "            [--assets DIR] [--autoplay] [--watch FILE [--language ES|EN]]\n"
    "            [--calibrate]\n"
    "       gira --list-levels | --list-screens\n"
    "  --headless        run with no window on a virtual clock, driven by --script\n"
    "  --script FILE     a script (one command per line): with --headless on a virtual\n"
    "                    clock; without it, it drives the window in real time and the game\n"
    "                    closes when it ends\n"
    "  --data-dir DIR    where the local record and the user's settings live\n"
    "                    (default: the user's data folder)\n"
    "  --settings FILE   a settings file applied over the defaults and the user's file\n"
    "  --assets DIR      the folder of the game's run-time files (default: $GIRA_ASSETS,\n"
    "                    else assets/ beside the program, else ../share/gira from its\n"
    "                    folder, else the source tree)\n"
    "  --autoplay        every level plays itself (a demo)\n"
    "  --watch FILE      plays a replay file (see docs/replays.md) in the window\n"
    "  --language ES|EN  the watched replay's language (default: the game.language\n"
    "                    setting, else Spanish)\n"
    "  --calibrate       measures the input and audio offsets from your taps and saves\n"
    "                    them in the user's settings.conf (see docs/game.md)\n"
    "  --list-levels     prints the level table (one level a line, tab-separated) and exits\n"
    "  --list-screens    prints the screens of the main sequence after the start-up (frame\n"
    "                    and id, tab-separated) and exits\n"
    "  --help            this text\n";

// Turns the arguments into Options, or returns nothing with the reason in `error`. An option given
// twice keeps its last value, and the first mistake ends the parse.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves `i` past it, so the loop does
        // not read it as an option: in `--script --autoplay` the script's name is "--autoplay" and
        // autoplay stays off.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--calibrate")
            o.calibrate = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--list-levels")
            o.listLevels = true;
        else if (a == "--list-screens")
            o.listScreens = true;
        else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--settings") {
            if (!value(o.settingsFile)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--watch") {
            if (!value(o.watch)) return std::nullopt;
        } else if (a == "--language") {
            if (!value(o.language)) return std::nullopt;
            if (o.language != "ES" && o.language != "EN") {
                error = "--language takes ES or EN";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Checked after the loop so that --headless and --script may come in either order. main()
    // relies on this rule when it runs a headless script.
    if (o.headless && o.script.empty()) {
        error = "--headless needs --script FILE";
        return std::nullopt;
    }
    return o;
}

// Reads a whole file as bytes, with line ends left as they are. An empty file gives an empty
// string; nothing is returned for a folder or a file that cannot be opened, so callers can tell
// the two cases apart.
std::optional<std::string> readFile(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::nullopt;  // opens, but reads as nothing
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// The folder of the running program, from the system rather than argv[0], which holds only
// the name typed when the program was found through PATH.
fs::path programDir() {
    // SDL hands over an allocated string, or null when it cannot tell. The path copies it before
    // it is freed, and an empty path tells findAssets() to skip the places around the program.
    char* base = SDL_GetBasePath();
    fs::path dir = base != nullptr ? fs::path(base) : fs::path();
    SDL_free(base);
    return dir;
}

// The run-time files: named, beside the program, installed under the program's prefix
// (bin/ or games/ next to share/gira/), else the source tree the program was built from.
fs::path findAssets(const Options& o) {
    // A folder named by the option or the environment is taken without a look inside, so a wrong
    // one is not replaced by a later choice.
    if (!o.assetsDir.empty()) return o.assetsDir;
    if (const char* env = std::getenv("GIRA_ASSETS")) return env;
    std::error_code ec;
    const fs::path exe = programDir();
    if (!exe.empty()) {
        // A folder counts only if it holds settings.conf, so an unrelated assets folder does not
        // match. For a program in /usr/bin the candidates are /usr/bin/assets and
        // /usr/bin/../share/gira, the second returned as /usr/share/gira. The error code keeps an
        // unreadable place from throwing.
        for (const fs::path& candidate : {exe / "assets", exe / ".." / "share" / "gira"}) {
            if (fs::is_regular_file(candidate / "settings.conf", ec)) {
                return candidate.lexically_normal();
            }
        }
    }
    return GIRA_SOURCE_ASSETS;
}

// Charts inside the assets folder win; otherwise they come from the source tree, wherever the
// other assets were found.
fs::path findCharts(const fs::path& assets) {
    std::error_code ec;
    if (fs::is_directory(assets / "charts", ec)) return assets / "charts";
    return GIRA_SOURCE_CHARTS;
}

std::string defaultDataDir() {
    // SDL creates this folder if needed and returns an allocated string, copied before it is
    // freed. When it gives none, the data goes to the current folder.
    char* pref = SDL_GetPrefPath("gira", "gira");
    std::string dir = pref != nullptr ? pref : ".";
    SDL_free(pref);
    return dir;
}

}  // namespace

// Options that only print something return before the data folder is made or a setting is read. A
// bad command line, bad settings, and a named settings file or script that cannot be read end with
// status 2; otherwise the status is the frontend's.
int main(int argc, char** argv) {
    returnLargeBlocksPromptly();
    std::string error;
    auto options = parse(argc, argv, error);
    if (!options) {
        std::cerr << "gira: " << error << "\n" << kUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    if (options->listLevels) {
        std::cout << levelListing();
        return 0;
    }
    if (options->listScreens) {
        std::cout << "# frame\tid\n";
        // Frames count from 1, so the last screen is kScreenCount itself and the first one listed
        // follows the start-up frames.
        for (int frame = kStartUpFrames + 1; frame <= kScreenCount; ++frame) {
            std::cout << frame << '\t' << screenAtFrame(frame) << '\n';
        }
        return 0;
    }

    const std::string dataDir = options->dataDir.empty() ? defaultDataDir() : options->dataDir;
    std::error_code ec;
    // A failure here is not reported and does not end the run; the error code only keeps it from
    // throwing.
    fs::create_directories(dataDir, ec);

    // Settings: shipped defaults, then the user's file, then --settings.
    Settings settings;
    const fs::path assetsDir = findAssets(*options);
    // The order matters twice: a later file is applied over the earlier ones, and the calibration
    // case below finds the user's file by its index, 1.
    std::vector<fs::path> settingFiles = {assetsDir / "settings.conf",
                                          fs::path(dataDir) / "settings.conf"};
    if (!options->settingsFile.empty()) settingFiles.emplace_back(options->settingsFile);
    for (const auto& file : settingFiles) {
        auto text = readFile(file);
        if (!text) {
            // The shipped and the user's file may be missing, as the user's is before anything was
            // saved. A file the player named must be readable.
            if (!options->settingsFile.empty() && file == fs::path(options->settingsFile)) {
                std::cerr << "gira: cannot read settings file " << file.string() << "\n";
                return 2;
            }
            continue;
        }
        // The calibration is what helps a player whose own file has a mistake: it starts with
        // the file's good lines (the bad ones named), and saving keeps the rest as it stands.
        if (options->calibrate && file == settingFiles[1]) {
            for (const std::string& bad : settings.applyLenient(file.string(), *text)) {
                std::cerr << "gira: settings line passed by: " << bad << "\n";
            }
            continue;
        }
        // Outside the calibration case a single bad line ends the run, with the message that
        // apply() returned.
        if (auto bad = settings.apply(file.string(), *text)) {
            std::cerr << "gira: bad settings: " << *bad << "\n";
            return 2;
        }
    }

    StderrLog stderrLog;
    // The window's terminal shows what a player needs; a headless run, a developer's tool, all.
    SdlDebugLog sdlLog(settings.get("log.level") == "debug");
    // The two logs are sibling classes, so one side has to be cast to the base for the conditional
    // to have a common type. The browser below is chosen the same way.
    DebugLog& log = options->headless ? static_cast<DebugLog&>(stderrLog) : sdlLog;
    log.notice("run-time files from " + assetsDir.string());
    LoggingBrowser loggingBrowser(log);
    SdlBrowser sdlBrowser(&log);
    Browser& browser = options->headless ? static_cast<Browser&>(loggingBrowser) : sdlBrowser;
    PlaceholderBanner banner(settings.flag("ads.placeholder"));
    MountedAssets assets;
    // The first mount that has the file serves it, and the empty prefix fits every name, so the
    // chart folder has to come first. "charts/x" is sought as "x" there, then as "charts/x" in the
    // assets folder.
    assets.mount("charts/", findCharts(assetsDir));
    assets.mount("", assetsDir);
    // A fixed seed gives a scripted headless run the same random sequence each time; a windowed
    // game draws a new seed.
    SeededRandom random(options->headless ? 1 : std::random_device{}());
    SqliteRecord record((fs::path(dataDir) / "scoreData.db").string(), log);
    CurlHttpClient http(HttpLimits{}, settings.get("server.caFile"));
    // The pieces are locals declared before the frontend, so they are destroyed after it. Keep
    // that order, as the frontend works with them until its end.
    const ShellPlatform platform{log, browser, banner, assets, random, record, http};

    FrontendOptions frontendOptions;
    frontendOptions.autoplay = options->autoplay;
    frontendOptions.watchFile = options->watch;
    frontendOptions.watchLanguage = options->language;
    frontendOptions.calibrate = options->calibrate;
    // The same path as the second settings file above, so what the player saves is applied at the
    // next start with this data folder.
    frontendOptions.userSettingsFile = (fs::path(dataDir) / "settings.conf").string();
    // The audio is built when the frontend calls this, from the settings passed in that call, so
    // nothing is opened for sound here.
    frontendOptions.makeAudio = [](const Settings& s) -> std::unique_ptr<Audio> {
        return std::make_unique<SdlAudio>(SdlAudioOptions{s.get("audio.soundfont")});
    };
    Frontend frontend(platform, settings, frontendOptions);
    std::optional<std::string> script;
    if (!options->script.empty()) {
        script = readFile(options->script);
        if (!script) {
            std::cerr << "gira: cannot read script " << options->script << "\n";
            return 2;
        }
    }
    // The script is present here: parse() refused --headless without one, and an unreadable file
    // has already returned.
    if (options->headless) return frontend.runScript(*script, options->script);
    if (script) return frontend.runWindow(Frontend::WindowScript{*script, options->script});
    return frontend.runWindow();
}
