// Runs the game: in a window on the real clock, or headless from a script on a virtual clock.
// Owns the scheduler, the shell and the SDL display, and moves events between them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/Audio.h"
#include "shell/GameShell.h"
#include "shell/Settings.h"

union SDL_Event;

namespace gira {

struct FrontendOptions {
    bool autoplay = false;
    std::string watchFile;  // a replay to play in the window from the start
    // Its language, "ES" or "EN"; empty: the game.language setting, else Spanish.
    std::string watchLanguage;
    // The sound of a windowed game (songs and effects); empty: the game plays silently.
    std::function<std::unique_ptr<Audio>(const Settings&)> makeAudio;
    // The window's first size in pixels.
    int windowWidth = 450;
    int windowHeight = 750;
    // Keeps a loop that has no vsync from spinning by sleeping out short passes. Off where the
    // host paces the frames itself (a browser calls once per display frame).
    bool paceLoop = true;
    // The hardware back key and the window's close button reach the game. Off in a browser,
    // whose back key is its own: nothing there closes the page.
    bool hardwareKeys = true;
    // A script's `shot NAME` with the frame on screen: empty, the frame is saved as a PNG file;
    // else this is told the name (a browser page announces it to whoever drives it).
    std::function<void(const std::string& name)> announceShot;
    // Told when a text field takes (true) or leaves (false) the keyboard, beside SDL's own text
    // input (a page shows a phone's keyboard).
    std::function<void(bool)> showKeyboard;
    // The latency calibration instead of the game; it saves into `userSettingsFile`.
    bool calibrate = false;
    // Where the player's changes to the settings are written (the settings screen, the
    // calibration); empty: they last for the run only.
    std::string userSettingsFile;
    // Whether the game shows on a touch screen (empty: SDL's touch devices tell).
    std::function<bool()> touchScreen;
    // Told after the player's settings file was written (a browser keeps its storage in step).
    std::function<void()> settingsWritten;
    // Where the host knows an input event's own moment better than SDL's millisecond stamp (a
    // browser stamps each touch when it happened, however late the page handles it): that
    // moment in µs on std::chrono::steady_clock's time since its epoch; nothing to take SDL's.
    std::function<std::optional<std::int64_t>(const SDL_Event&)> eventStamp;
    // The least hold (µs) of a level: how late after its own moment a tap may reach the game and
    // still be judged at that moment (rhythm/LevelStage.h), for a host whose input can lag its
    // frames. With one, the hold follows the loop: 1.25 times the latest a touch was handed
    // over in the last seconds, plus 50 ms, up to kMaxTapHold; a level takes the hold in force
    // when it starts.
    std::int64_t tapHold = 0;
};

// The longest hold a measuring loop gives a level.
constexpr std::int64_t kMaxTapHold = 2000000;

class Frontend {
  public:
    Frontend(const ShellPlatform& platform, const Settings& settings, FrontendOptions options);
    ~Frontend();

    // The windowed game until it closes; returns the exit status. With a script, the script
    // drives the window in real time (for checks of the real app) and the app closes at its end.
    struct WindowScript {
        std::string text;
        std::string fileName;
    };
    int runWindow(const std::optional<WindowScript>& script = std::nullopt);

    // A windowed game driven one pass at a time by its host (a browser's frame callback). A
    // script runs step by step between passes, in real time.
    class Window {
      public:
        virtual ~Window() = default;
        // One pass of the loop (input, network, everything due, a frame) and the script's next
        // steps; false once the game has closed or the script has ended.
        virtual bool step() = 0;
        // The exit status once step() has returned false.
        virtual int status() const = 0;
        // The game's current frame (1-5: the start sequence, 5 the language screen).
        virtual int frame() const = 0;
        // The moment now on the clock of the level being played (µs since its stage was
        // created), following its song as the stage does; nothing outside a level. A page's
        // own timing (its test) reads the stage's clock through it.
        virtual std::optional<std::int64_t> stageMomentNow() = 0;
    };
    // Nothing, and a reason in `error`, when SDL gives no window. `scriptErrors` receives the
    // script's failure messages.
    std::unique_ptr<Window> openWindow(const std::optional<WindowScript>& script,
                                       std::ostream& scriptErrors, std::string& error);
    // A headless run of a script; returns its exit status.
    int runScript(std::string_view script, std::string_view fileName);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gira
