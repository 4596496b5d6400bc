// Drives the real game from a script on a virtual clock (the headless mode): one command per
// line, run in order; see docs/scripts.md for the command set. Exit status: 0 when the script
// ends or the app closes, 2 on a bad command or a tap on a control that is not on screen.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "shell/GameShell.h"

namespace gira {

// Where a control's text was drawn (the `dump` command's layout fields).
struct TextPlacement {
    int lines = 0;
    Box box;               // the drawn lines' extent, stage pixels
    float scale = 1;       // drawn size over designed size (the smallest of the control's texts)
    bool clipped = false;  // an ellipsis stands for what did not fit
};
using TextPlacements = std::unordered_map<const Control*, TextPlacement>;

struct ScriptHooks {
    // Saves the current screen as PNG; false with a reason when it cannot.
    std::function<bool(const std::string& path, std::string& error)> screenshot;
    // Drives the network exchanges in flight (their completions become events).
    std::function<void()> pollNet;
    std::function<std::size_t()> netInFlight;
    // Turns autoplay on or off for the current and later level stages.
    std::function<void(bool)> autoplay;
    // The "stage" object of the dump on a level screen (JSON text), empty elsewhere.
    std::function<std::string()> stageJson;
    // Where the current screen's texts are drawn; without it `dump` has no layout fields.
    std::function<TextPlacements()> textLayout;
    // Runs the game until the scheduler's time reaches `until` (or the app closes). Empty: the
    // headless way, advancing the virtual clock event by event. A window run pumps its real
    // loop instead, so the script drives the game in real time; it should stop as close to
    // `until` as it can (a script's taps land where the loop stopped).
    std::function<void(TimeUs until)> advance;
    // The game's time now, when it runs on by itself (a real window; a `net` wait takes real
    // time); empty: the scheduler's.
    std::function<TimeUs()> now;
    // Writes the last finished play's replay to a file; enters a replay file's level and plays
    // its taps. False with a reason when they cannot.
    std::function<bool(const std::string& path, std::string& error)> saveReplay;
    std::function<bool(const std::string& path, std::string& error)> playReplay;
    // The size of the surface the game shows on (in pixels) and whether it is a touch screen
    // (headless: what `shot` draws at and where a `press` lands); false when it cannot be set.
    std::function<bool(int width, int height, bool touch)> setSurface;
    // A press and release at a point of the surface (pixels), through the display's mapping.
    std::function<bool(float x, float y)> pressAt;
};

class ScriptRunner {
  public:
    ScriptRunner(GameShell& shell, VirtualClock& clock, Scheduler& scheduler, ScriptHooks hooks,
                 std::ostream& out, std::ostream& err)
        : shell_(shell),
          clock_(clock),
          scheduler_(scheduler),
          hooks_(std::move(hooks)),
          out_(out),
          err_(err) {}

    int run(std::string_view script, std::string_view fileName);

    // The same script run step by step, for a loop that must return to its host between frames
    // (a browser page): begin() takes the script; each resume() runs commands until one has to
    // wait for the game's time or the network (nothing returned: call again later, after the
    // game has run on), or the script ends (its exit status).
    void begin(std::string script, std::string fileName);
    std::optional<int> resume();
    // Advances the virtual clock to `t`, dispatching everything due on the way, and stops early
    // when the app closes.
    void advanceTo(TimeUs t);

  private:
    // Runs commands from the current line; a stepwise run returns nothing at a wait.
    std::optional<int> execute(bool stepwise);
    // After a command that lasts as long as it takes (`net`): later waits count from its end.
    void restartWrittenTime();
    // True while a stepwise wait has not yet ended.
    bool waiting();

    GameShell& shell_;
    VirtualClock& clock_;
    Scheduler& scheduler_;
    ScriptHooks hooks_;
    std::ostream& out_;
    std::ostream& err_;

    std::string script_;
    std::string fileName_;
    std::size_t next_ = 0;  // where the next line starts
    int lineNo_ = 0;
    std::optional<TimeUs> waitUntil_;  // a stepwise `wait` or `ticks`
    // The moment the script has reached as written: its start plus its waits, so a `wait` ends
    // at its written moment however long the commands before it took (or the loop overshot).
    TimeUs written_ = 0;
    std::optional<std::chrono::steady_clock::time_point> netDeadline_;  // a stepwise `net`
};

// The state of the game as one line of JSON (the `dump` command).
std::string dumpJson(const GameShell& shell, const std::string& stageJson,
                     const TextPlacements* placements = nullptr);

}  // namespace gira
