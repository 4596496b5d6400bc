// gira in a browser page: the same game in a full-page canvas, driven by the browser's frame
// callback. The page's script (page-start.js) has mounted the record's folder and, for a page
// opened with ?script=PATH, fetched the script: it then runs in real time, each `dump` line goes
// to the console alone, and the run ends with "script done" or "script failed: REASON".
#include <SDL.h>
#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/Frontend.h"
#include "app/HeadlessPieces.h"
#include "app/MountedAssets.h"
#include "platform/PlaceholderBanner.h"
#include "platform/headless/SeededRandom.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/WebHttpClient.h"
#include "platform/web/WebRecord.h"
#include "platform/web/WebTextInput.h"
#include "shell/Settings.h"

using namespace gira;

namespace {

// How late after it happened a touch may be handled and still be judged at its moment.
constexpr int kTouchHoldMs = 300;

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The page's own address folder ("http://host:port/dir/"): the server the game talks to and
// where its songs are.
std::string pageFolder() {
    // (a wasm32 pointer fits the int that EM_ASM_INT returns)
    char* text = reinterpret_cast<char*>(EM_ASM_INT({
        var here = new URL(".", location.href).href;
        var size = lengthBytesUTF8(here) + 1;
        var ptr = _malloc(size);
        stringToUTF8(here, ptr, size);
        return ptr;
    }));
    std::string folder = text != nullptr ? text : "/";
    std::free(text);
    return folder;
}

// The moment each touch and mouse press or release happened, as the page's own listeners noted it
// (page-start.js): the DOM event's timeStamp (ms on performance.now()'s clock) of the oldest
// noted event of that kind and finger not yet taken, or -1. SDL queues the same events in the
// same order, so each SDL event takes the one it came from. Kinds: 0 finger down, 1 finger up,
// 2 mouse down, 3 mouse up.
// clang-format off
EM_JS(double, giraInputStamp, (int kind, double id), {
    var noted = Module['giraInput'];
    var queue = noted ? noted[kind + ':' + id] : undefined;
    return queue && queue.length ? queue.shift() : -1;
});
// clang-format on

std::optional<std::int64_t> ownStamp(const SDL_Event& e) {
    int kind = -1;
    double id = 0;
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            kind = e.type == SDL_FINGERDOWN ? 0 : 1;
            id = static_cast<double>(e.tfinger.fingerId);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) {
                return std::nullopt;
            }
            kind = e.type == SDL_MOUSEBUTTONDOWN ? 2 : 3;
            break;
        default:
            return std::nullopt;
    }
    const double stamp = giraInputStamp(kind, id);
    const double now = emscripten_get_now();
    // Not one of the page's (or a stale one): SDL's own stamp.
    if (stamp < 0 || stamp > now + 1 || stamp < now - 5000) return std::nullopt;
    const auto steadyNow = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    return steadyNow - static_cast<std::int64_t>(std::llround((now - stamp) * 1000.0));
}

// Everything the page keeps for the life of the game (the frame callback outlives main()).
struct Page {
    StderrLog log;
    Settings settings;
    std::unique_ptr<WebBrowser> browser;
    std::unique_ptr<PlaceholderBanner> banner;
    MountedAssets assets;
    std::unique_ptr<SeededRandom> random;
    std::unique_ptr<WebRecord> record;
    WebHttpClient http;
    std::unique_ptr<ShellPlatform> platform;
    std::unique_ptr<Frontend> frontend;
    std::unique_ptr<Frontend::Window> window;
    std::ostringstream scriptErrors;
    bool scripted = false;
    bool firstFrame = false;
    bool languageScreen = false;
};

// Milestones of the page's start, in ms since the navigation began (the bench reads them).
void milestone(const char* what) {
    std::cerr << "[gira] " << what << " at " << static_cast<long>(emscripten_get_now()) << " ms"
              << std::endl;
}

Page* thePage = nullptr;

void frame(void* arg) {
    auto* page = static_cast<Page*>(arg);
    const bool going = page->window->step();
    if (!page->firstFrame) {
        page->firstFrame = true;
        milestone("first frame");
    }
    if (!page->languageScreen && page->window->frame() == 5) {
        page->languageScreen = true;
        milestone("language screen");
    }
    if (going) return;
    emscripten_cancel_main_loop();
    if (page->scripted) {
        std::string reason = page->scriptErrors.str();
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        if (page->window->status() == 0)
            std::cout << "script done" << std::endl;
        else
            std::cout << "script failed: " << (reason.empty() ? "error" : reason) << std::endl;
    }
    std::cerr << "[gira] the game has ended" << std::endl;
}

}  // namespace

// The moment on the clock of the level being played, in ms since its stage was created; -1
// outside a level. The page's timing check reads it beside performance.now().
extern "C" EMSCRIPTEN_KEEPALIVE double gira_stage_moment() {
    if (thePage == nullptr || !thePage->window) return -1;
    const auto at = thePage->window->stageMomentNow();
    return at ? static_cast<double>(*at) / 1000.0 : -1;
}

int main(int argc, char** argv) {
    std::string dataDir = "/data", scriptFile, scriptName;
    bool autoplay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data-dir" && i + 1 < argc)
            dataDir = argv[++i];
        else if (a == "--script" && i + 1 < argc)
            scriptFile = argv[++i];
        else if (a == "--script-name" && i + 1 < argc)
            scriptName = argv[++i];
        else if (a == "--autoplay")
            autoplay = true;
    }

    auto* page = new Page();  // lives as long as the page
    thePage = page;
    const std::string folder = pageFolder();
    // The shipped defaults; the game's server is the page's own.
    if (auto text = readFile("/assets/settings.conf")) {
        if (auto bad = page->settings.apply("/assets/settings.conf", *text)) {
            std::cout << "script failed: bad settings: " << *bad << std::endl;
            return 1;
        }
    }
    // The player's own settings (the settings screen's), kept in the record's folder: a
    // mistake in them is passed by, line by line, so the page still starts.
    const std::string userSettings = dataDir + "/settings.conf";
    if (auto text = readFile(userSettings)) {
        for (const std::string& bad : page->settings.applyLenient(userSettings, *text)) {
            std::cerr << "[gira] settings line passed by: " << bad << std::endl;
        }
    }
    if (auto bad = page->settings.apply("page", "server.base = " + folder + "\n")) {
        std::cerr << "[gira] " << *bad << std::endl;
    }

    page->browser = std::make_unique<WebBrowser>(&page->log);
    page->banner = std::make_unique<PlaceholderBanner>(page->settings.flag("ads.placeholder"));
    page->assets.mount("", "/assets");
    page->random = std::make_unique<SeededRandom>(std::random_device{}());
    page->record = std::make_unique<WebRecord>(dataDir + "/scoreData.db", page->log);
    page->platform = std::make_unique<ShellPlatform>(
        ShellPlatform{page->log, *page->browser, *page->banner, page->assets, *page->random,
                      *page->record, page->http});

    FrontendOptions options;
    options.autoplay = autoplay;
    options.paceLoop = false;      // the browser calls once per display frame
    options.hardwareKeys = false;  // the back key is the browser's own
    options.announceShot = [](const std::string& name) {
        std::cout << "shot " << name << std::endl;
    };
    options.showKeyboard = showWebKeyboard;
    options.userSettingsFile = userSettings;
    options.settingsWritten = [page] { page->record->persist(); };
    options.touchScreen = [] {
        return EM_ASM_INT({ return navigator.maxTouchPoints > 0 ? 1 : 0; }) != 0;
    };
    // Touches carry the moment they happened, and a level holds its misses open for a page that
    // handles them late (a busy phone hands a touch over up to a few hundred ms after it).
    options.eventStamp = ownStamp;
    options.tapHold = millis(kTouchHoldMs);
    options.windowWidth = 480;
    options.windowHeight = 800;
    options.makeAudio = [page, folder](const Settings&) -> std::unique_ptr<Audio> {
        return std::make_unique<WebAudio>(folder + "songs/", page->assets, page->log);
    };
    page->frontend = std::make_unique<Frontend>(*page->platform, page->settings, options);

    std::optional<Frontend::WindowScript> script;
    if (!scriptFile.empty()) {
        auto text = readFile(scriptFile);
        if (!text) {
            std::cout << "script failed: cannot read " << scriptFile << std::endl;
            return 1;
        }
        script = Frontend::WindowScript{*text, scriptName.empty() ? scriptFile : scriptName};
        page->scripted = true;
    }
    std::string error;
    page->window = page->frontend->openWindow(script, page->scriptErrors, error);
    if (!page->window) {
        std::cout << (page->scripted ? "script failed: " : "") << error << std::endl;
        return 1;
    }
    emscripten_set_main_loop_arg(frame, page, 0, 0);
    return 0;
}
