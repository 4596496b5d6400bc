// Runs the game: in a window on the real clock, or headless from a script on a virtual clock.
// Owns the scheduler, the shell and the SDL display, and moves events between them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/GameShell.h"
#include "shell/Settings.h"

namespace gira {

struct FrontendOptions {
    bool autoplay = false;
    std::string watchFile;  // a replay to play in the window from the start
};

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
    // A headless run of a script; returns its exit status.
    int runScript(std::string_view script, std::string_view fileName);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gira
