// The game's display on SDL2: a resizable window (or, headless, an offscreen surface) showing the
// 480x800 stage (stretched to it, or kept in shape), a canvas to draw each frame on, vsync
// presentation and PNG screenshots of the stage as drawn.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/StageScale.h"
#include "platform/sdl/SdlCanvas.h"
#include "platform/sdl/SdlFonts.h"

namespace gira {

struct SdlDisplayOptions {
    bool headless = false;  // no window: draw into an offscreen surface (software renderer)
    int width = 450;        // window size (desktop) or output size (headless), in pixels
    int height = 750;
    bool softwareRenderer = false;  // windowed: SDL's software renderer, no GL
    bool vsync = true;
    std::string title = "Gira";
};

class SdlDisplay {
  public:
    // Nothing (and a reason in `error`) when SDL could not give a window or renderer. The
    // caller has initialised SDL's video subsystem for a window; headless needs no video.
    static std::unique_ptr<SdlDisplay> create(const SdlDisplayOptions& options, std::string& error);
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // Clears the output and returns the canvas for this frame.
    SdlCanvas& beginFrame();
    // Sends the frame to the screen (waits for vsync when it is on).
    void endFrame();
    // Saves the frame drawn so far as a PNG at the output's size; call it after drawing and
    // before endFrame() (a windowed back buffer is undefined after presenting).
    bool saveScreenshot(const std::string& path, std::string* error = nullptr);

    // How the stage fills the window from the next frame on (stretched, the default, or kept).
    void setFit(StageFit fit) { fit_ = fit; }
    StageFit fit() const { return fit_; }
    // The headless surface's size from now on (pixels); no-op with a window.
    bool resizeSurface(int width, int height, std::string& error);

    // The window in window coordinates (what mouse positions are measured in).
    StageScale windowScale() const;
    // The output in pixels (what the canvas draws at).
    StageScale outputScale() const;
    SDL_Window* window() const { return window_; }
    std::string rendererName() const;
    // Gives the window an icon drawn by `draw` into a square box in stage coordinates.
    void setIcon(const std::function<void(Canvas&, const Box&)>& draw);

  private:
    SdlDisplay() = default;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlFonts> fonts_;
    std::unique_ptr<SdlCanvas> canvas_;
    StageFit fit_ = StageFit::Stretch;
};

}  // namespace gira
