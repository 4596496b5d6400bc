#include "platform/sdl/SdlDisplay.h"

#if __has_include(<SDL_image.h>)
#include <SDL_image.h>
#define GIRA_HAVE_PNG 1
#endif

#include <vector>

#include "platform/sdl/SdlIcon.h"

namespace gira {

std::unique_ptr<SdlDisplay> SdlDisplay::create(const SdlDisplayOptions& options,
                                               std::string& error) {
    std::unique_ptr<SdlDisplay> d(new SdlDisplay());
    const int w = std::max(1, options.width), h = std::max(1, options.height);
    if (options.headless) {
        d->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (d->surface_ == nullptr) {
            error = std::string("offscreen surface: ") + SDL_GetError();
            return nullptr;
        }
        d->renderer_ = SDL_CreateSoftwareRenderer(d->surface_);
    } else {
        // SDL would back a software renderer's window with a GL texture on X11 (so GL and its
        // driver load after all); it draws into the window's own buffer instead.
        if (options.softwareRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        d->window_ =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (d->window_ == nullptr) {
            error = std::string("window: ") + SDL_GetError();
            return nullptr;
        }
        Uint32 flags = options.softwareRenderer ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
        if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        d->renderer_ = SDL_CreateRenderer(d->window_, -1, flags);
        if (d->renderer_ == nullptr && !options.softwareRenderer) {
            d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (d->renderer_ == nullptr) {
        error = std::string("renderer: ") + SDL_GetError();
        return nullptr;
    }
    d->fonts_ = std::make_unique<SdlFonts>();
    if (!d->fonts_->ok()) {
        error = "no font could be opened (fonts-dejavu-core is needed)";
        return nullptr;
    }
    d->canvas_ = std::make_unique<SdlCanvas>(d->renderer_, *d->fonts_);
    return d;
}

void SdlDisplay::setIcon(const std::function<void(Canvas&, const Box&)>& draw) {
    if (window_ == nullptr) return;
    if (SDL_Surface* icon = drawIcon(*fonts_, draw, 128)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

SdlDisplay::~SdlDisplay() {
    canvas_.reset();  // its textures belong to the renderer
    fonts_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

StageScale SdlDisplay::windowScale() const {
    if (window_ == nullptr) return outputScale();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return StageScale{static_cast<float>(w), static_cast<float>(h), fit_};
}

StageScale SdlDisplay::outputScale() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return StageScale{static_cast<float>(w), static_cast<float>(h), fit_};
}

bool SdlDisplay::resizeSurface(int width, int height, std::string& error) {
    if (surface_ == nullptr) return true;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer == nullptr) {
        error = std::string("offscreen surface: ") + SDL_GetError();
        if (surface != nullptr) SDL_FreeSurface(surface);
        return false;
    }
    canvas_.reset();  // its textures belong to the old renderer
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    surface_ = surface;
    renderer_ = renderer;
    canvas_ = std::make_unique<SdlCanvas>(renderer_, *fonts_);
    return true;
}

std::string SdlDisplay::rendererName() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return "?";
    return info.name;
}

SdlCanvas& SdlDisplay::beginFrame() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    canvas_->beginFrame(w, h, fit_);
    return *canvas_;
}

void SdlDisplay::endFrame() {
    canvas_->endFrame();
    SDL_RenderPresent(renderer_);
}

bool SdlDisplay::saveScreenshot(const std::string& path, std::string* error) {
    canvas_->flush();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (shot == nullptr) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                   shot->pitch) == 0;
    if (ok) {
        // The stage is opaque: a PNG with no stray transparency from blended edges.
        auto* px = static_cast<Uint32*>(shot->pixels);
        for (int y = 0; y < h; ++y) {
            Uint32* row = px + static_cast<std::size_t>(y) * (shot->pitch / 4);
            for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
        }
#ifdef GIRA_HAVE_PNG
        ok = IMG_SavePNG(shot, path.c_str()) == 0;
#else
        (void)path;
        SDL_SetError("this build has no PNG writer");
        ok = false;
#endif
    }
    if (!ok && error) *error = SDL_GetError();
    SDL_FreeSurface(shot);
    return ok;
}

}  // namespace gira
