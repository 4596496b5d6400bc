// gira-icon: the game's icon (the logo, drawn by the game's painter) as a PNG of any size, for
// the icons installed with the game.
//   gira-icon SIZE FILE.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

#include "art/Scenes.h"
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlIcon.h"

int main(int argc, char** argv) {
    const int side = argc == 3 ? std::atoi(argv[1]) : 0;
    if (side < 8 || side > 4096) {
        std::fprintf(stderr, "usage: gira-icon SIZE FILE.png  (SIZE 8 to 4096)\n");
        return 2;
    }
    gira::SdlFonts fonts;
    if (!fonts.ok()) {
        std::fprintf(stderr, "gira-icon: no font could be opened\n");
        return 1;
    }
    SDL_Surface* icon = gira::drawIcon(
        fonts, [](gira::Canvas& c, const gira::Box& b) { gira::art::logo(c, b, 0.0); }, side);
    if (icon == nullptr || IMG_SavePNG(icon, argv[2]) != 0) {
        std::fprintf(stderr, "gira-icon: %s: %s\n", argv[2], SDL_GetError());
        if (icon != nullptr) SDL_FreeSurface(icon);
        return 1;
    }
    SDL_FreeSurface(icon);
    return 0;
}
