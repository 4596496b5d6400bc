#include "platform/sdl/SdlCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/TextLayout.h"

namespace gira {

namespace {
constexpr std::uint64_t kKeepUnusedFrames = 240;
constexpr std::size_t kMaxWidthEntries = 4096;

std::string cacheKey(std::string_view utf8, Font font, int px) {
    std::string key;
    key.reserve(utf8.size() + 8);
    key += static_cast<char>('0' + static_cast<int>(font));
    key += std::to_string(px);
    key += '|';
    key += utf8;
    return key;
}
}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, SdlFonts& fonts) : renderer_(renderer), fonts_(fonts) {
    batch_.reserve(4096);
}

SdlCanvas::~SdlCanvas() {
    for (auto& [key, entry] : cache_) {
        if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
    }
}

void SdlCanvas::beginFrame(int outputWidth, int outputHeight, StageFit fit) {
    ++frame_;
    scale_.outputWidth = static_cast<float>(outputWidth);
    scale_.outputHeight = static_cast<float>(outputHeight);
    scale_.fit = fit;
    stats_ = {};
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlCanvas::setFit(StageFit fit) {
    flush();
    scale_.fit = fit;
    applyClip();
}

void SdlCanvas::endFrame() {
    flush();
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (frame_ - it->second.lastFrame > kKeepUnusedFrames) {
            if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    if (widths_.size() > kMaxWidthEntries) widths_.clear();
}

void SdlCanvas::flush() {
    if (batch_.empty()) return;
    SDL_RenderGeometry(renderer_, nullptr, batch_.data(), static_cast<int>(batch_.size()), nullptr,
                       0);
    ++stats_.geometryCalls;
    batch_.clear();
}

void SdlCanvas::triangles(const Vertex* vertices, std::size_t count) {
    count -= count % 3;
    const float sx = scale_.sx(), sy = scale_.sy();
    const float ox = scale_.originX(), oy = scale_.originY();
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        SDL_Vertex out;
        out.position = {ox + v.x * sx, oy + v.y * sy};
        out.color = {v.color.r, v.color.g, v.color.b, v.color.a};
        out.tex_coord = {0, 0};
        batch_.push_back(out);
    }
    stats_.triangles += count / 3;
}

int SdlCanvas::pixelSize(float sizePx) const {
    return std::max(1, static_cast<int>(std::lround(sizePx * scale_.sy())));
}

float SdlCanvas::linePixelWidth(std::string_view utf8, Font font, int px) {
    const std::string key = cacheKey(utf8, font, px);
    if (auto it = cache_.find(key); it != cache_.end()) return static_cast<float>(it->second.w);
    if (auto it = widths_.find(key); it != widths_.end()) return static_cast<float>(it->second);
    TTF_Font* f = fonts_.fontFor(font, px, utf8);
    int w = 0, h = 0;
    if (f != nullptr && !utf8.empty()) {
        const std::string s(utf8);
        TTF_SizeUTF8(f, s.c_str(), &w, &h);
    }
    widths_[key] = w;
    return static_cast<float>(w);
}

SdlCanvas::CachedText* SdlCanvas::lineTexture(std::string_view utf8, Font font, int px) {
    const std::string key = cacheKey(utf8, font, px);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        CachedText entry;
        TTF_Font* f = fonts_.fontFor(font, px, utf8);
        if (f != nullptr) {
            const std::string s(utf8);
            SDL_Surface* surface =
                TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
            if (surface != nullptr) {
                entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
                entry.w = surface->w;
                entry.h = surface->h;
                SDL_FreeSurface(surface);
                if (entry.texture != nullptr) {
                    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
                }
            }
        }
        ++stats_.textRenders;
        it = cache_.emplace(key, entry).first;
    }
    it->second.lastFrame = frame_;
    return &it->second;
}

float SdlCanvas::textWidth(std::string_view utf8, Font font, float sizePx) {
    const int px = pixelSize(sizePx);
    return linePixelWidth(utf8, font, px) / scale_.sy();
}

float SdlCanvas::lineHeight(Font font, float sizePx) {
    const int px = pixelSize(sizePx);
    TTF_Font* f = fonts_.fontFor(font, px, {});
    return (f != nullptr ? static_cast<float>(TTF_FontLineSkip(f)) : px * 1.2f) / scale_.sy();
}

void SdlCanvas::text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
                     TextAlign align, float vAlign) {
    if (utf8.empty() || color.a == 0) return;
    flush();
    const int px = pixelSize(sizePx);
    const float sy = scale_.sy(), sx = scale_.sx();
    const auto lines = layoutLines(
        utf8, box.w, [&](std::string_view line) { return linePixelWidth(line, font, px) / sy; });
    TTF_Font* f = fonts_.fontFor(font, px, utf8);
    const float lineSkip =
        (f != nullptr ? static_cast<float>(TTF_FontLineSkip(f)) : px * 1.2f) / sy;
    const float blockH = lineSkip * static_cast<float>(lines.size());
    float y = box.y + (box.h - blockH) * vAlign;
    for (const auto& line : lines) {
        if (!line.empty()) {
            CachedText* t = lineTexture(line, font, px);
            if (t->texture != nullptr) {
                const float wStage = static_cast<float>(t->w) / sy;
                float x = box.x;
                if (align == TextAlign::Center) x = box.x + (box.w - wStage) / 2;
                if (align == TextAlign::Right) x = box.right() - wStage;
                // Snap to whole output pixels: glyph edges stay crisp.
                SDL_FRect dst{std::round(scale_.toOutputX(x)), std::round(scale_.toOutputY(y)),
                              static_cast<float>(t->w) * sx / sy, static_cast<float>(t->h)};
                SDL_SetTextureColorMod(t->texture, color.r, color.g, color.b);
                SDL_SetTextureAlphaMod(t->texture, color.a);
                SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
                ++stats_.textLines;
            }
        }
        y += lineSkip;
    }
}

void SdlCanvas::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Box& b = clips_.back();
    const int x0 = static_cast<int>(std::floor(scale_.toOutputX(b.x)));
    const int y0 = static_cast<int>(std::floor(scale_.toOutputY(b.y)));
    const int x1 = static_cast<int>(std::ceil(scale_.toOutputX(b.right())));
    const int y1 = static_cast<int>(std::ceil(scale_.toOutputY(b.bottom())));
    // An empty clip would mean "no clip" to SDL: keep one off-screen pixel instead.
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlCanvas::pushClip(const Box& box) {
    flush();
    Box b = box;
    if (!clips_.empty()) {
        const Box& o = clips_.back();
        const float x0 = std::max(b.x, o.x), y0 = std::max(b.y, o.y);
        const float x1 = std::min(b.right(), o.right()), y1 = std::min(b.bottom(), o.bottom());
        b = Box{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(b);
    applyClip();
}

void SdlCanvas::popClip() {
    flush();
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

}  // namespace gira
