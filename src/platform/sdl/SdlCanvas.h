// The canvas on an SDL_Renderer. Shapes are batched into SDL_RenderGeometry calls; text is
// rendered with SDL2_ttf at the output's pixel size (so it stays sharp at any window size) and
// kept as textures from frame to frame, so a steady frame renders no text at all.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Canvas.h"
#include "platform/StageScale.h"
#include "platform/sdl/SdlFonts.h"

namespace gira {

class SdlCanvas final : public Canvas {
  public:
    SdlCanvas(SDL_Renderer* renderer, SdlFonts& fonts);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    // Starts a frame drawn onto an output of this many pixels (the stage fills all of it).
    void beginFrame(int outputWidth, int outputHeight, StageFit fit = StageFit::Stretch);
    // Draws what follows with another fit (a kept stage's backdrop covers the margins first).
    void setFit(StageFit fit);
    // Sends what is still batched and forgets text textures unused for a while.
    void endFrame();
    void flush();

    void triangles(const Vertex* vertices, std::size_t count) override;
    void text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
              TextAlign align, float vAlign) override;
    float textWidth(std::string_view utf8, Font font, float sizePx) override;
    float lineHeight(Font font, float sizePx) override;
    void pushClip(const Box& box) override;
    void popClip() override;

    struct Stats {
        std::size_t geometryCalls = 0;
        std::size_t triangles = 0;
        std::size_t textLines = 0;
        std::size_t textRenders = 0;  // lines that had to be rendered (cache misses)
    };
    const Stats& stats() const { return stats_; }
    const StageScale& scale() const { return scale_; }

  private:
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::uint64_t lastFrame = 0;
    };
    int pixelSize(float sizePx) const;
    CachedText* lineTexture(std::string_view utf8, Font font, int px);
    float linePixelWidth(std::string_view utf8, Font font, int px);
    void applyClip();

    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    StageScale scale_;
    std::vector<SDL_Vertex> batch_;
    std::vector<Box> clips_;
    std::unordered_map<std::string, CachedText> cache_;
    std::unordered_map<std::string, int> widths_;
    std::uint64_t frame_ = 0;
    Stats stats_;
};

}  // namespace gira
