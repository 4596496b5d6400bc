#include "platform/sdl/SdlIcon.h"

#include "platform/StageScale.h"
#include "platform/sdl/SdlCanvas.h"

namespace gira {

SDL_Surface* drawIcon(SdlFonts& fonts, const std::function<void(Canvas&, const Box&)>& draw,
                      int side) {
    // The canvas fits the whole stage to its output, so the drawing surface has the stage's
    // shape and the icon is the square in its middle.
    const int tall = static_cast<int>(side * kStageHeight / kStageWidth);
    SDL_Surface* stage =
        SDL_CreateRGBSurfaceWithFormat(0, side, tall, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = stage != nullptr ? SDL_CreateSoftwareRenderer(stage) : nullptr;
    bool ok = false;
    if (r != nullptr && icon != nullptr) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        {
            SdlCanvas canvas(r, fonts);
            canvas.beginFrame(side, tall);
            draw(canvas, Box{0, (kStageHeight - kStageWidth) / 2, kStageWidth, kStageWidth});
            canvas.endFrame();
        }
        SDL_RenderPresent(r);
        SDL_SetSurfaceBlendMode(stage, SDL_BLENDMODE_NONE);
        SDL_Rect square{0, (tall - side) / 2, side, side};
        ok = SDL_BlitSurface(stage, &square, icon, nullptr) == 0;
    }
    if (r != nullptr) SDL_DestroyRenderer(r);
    if (stage != nullptr) SDL_FreeSurface(stage);
    if (!ok && icon != nullptr) {
        SDL_FreeSurface(icon);
        icon = nullptr;
    }
    return icon;
}

}  // namespace gira
