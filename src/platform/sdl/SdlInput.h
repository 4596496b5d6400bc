// Turns SDL's events into the game's input events, in stage coordinates and on the app's clock:
// mouse (pointer -1) and touch fingers (each its own pointer id), the hardware keys, lane keys
// (F1-F5, 1-5) and text entry. Window close becomes a QuitEvent.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/PlatformEvent.h"
#include "platform/StageScale.h"

namespace gira {

class SdlInput {
  public:
    // Converts an SDL event timestamp (ms since SDL started) to the app's clock.
    using Clock = std::function<TimeUs(std::uint32_t sdlMillis)>;
    // The event's own moment on the app's clock, where the platform knows it better than SDL's
    // millisecond stamp taken when SDL queued the event (a browser stamps each touch when it
    // happened); nothing to take SDL's.
    using Stamp = std::function<std::optional<TimeUs>(const SDL_Event&)>;

    // `window` gives the size that mouse positions are measured against; without one, set it
    // with setWindowSize().
    SdlInput(SDL_Window* window, Clock clock);

    // Every event waiting in SDL's queue, translated, in order.
    std::vector<PlatformEvent> drain();
    // One SDL event; nothing for events the game does not use.
    std::optional<PlatformEvent> translate(const SDL_Event& event);

    // Text entry for a focused text field (shows the on-screen keyboard where there is one).
    // While it is on, digit keys type digits instead of acting as lane keys.
    void startTextInput();
    void stopTextInput();

    void setWindowSize(int width, int height);
    void setStamp(Stamp stamp) { stamp_ = std::move(stamp); }
    // How the stage lies in the window (as the display draws it).
    void setFit(StageFit fit) { fit_ = fit; }

  private:
    StageScale windowScale() const;
    std::int64_t pointerFor(SDL_TouchID touch, SDL_FingerID finger, bool create);

    SDL_Window* window_;
    Clock clock_;
    Stamp stamp_;
    int fixedW_ = 0, fixedH_ = 0;
    StageFit fit_ = StageFit::Stretch;
    bool textInput_ = false;
    bool mouseDown_ = false;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, std::int64_t> fingers_;
    std::int64_t nextPointer_ = 1;
};

}  // namespace gira
