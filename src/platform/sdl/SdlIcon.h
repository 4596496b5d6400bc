// A square picture drawn by the painter at any size: the window's icon, and the icons installed
// with the game.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/Canvas.h"
#include "platform/sdl/SdlFonts.h"

namespace gira {

// `draw` paints into a square box in stage coordinates; the result is `side` pixels square,
// ARGB with a transparent background. Null (and SDL's error set) when SDL cannot make it; the
// caller frees it.
SDL_Surface* drawIcon(SdlFonts& fonts, const std::function<void(Canvas&, const Box&)>& draw,
                      int side);

}  // namespace gira
