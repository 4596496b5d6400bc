// A headless frame saved as PNG: the right size, and the drawing is where it was drawn.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "art/ScreenPainter.h"
#include "engine/Control.h"
#include "platform/sdl/SdlDisplay.h"

namespace gira {
namespace {

Uint32 pixelAt(SDL_Surface* s, int x, int y) {
    // The loaded PNG may have another pixel layout. Converting to ARGB8888 makes each pixel one
    // Uint32 with the colour in the low 24 bits.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // The pitch is in bytes and may include padding, so the row step is pitch / 4 rather than the
    // width.
    const Uint32 p = static_cast<Uint32*>(rgba->pixels)[y * (rgba->pitch / 4) + x];
    SDL_FreeSurface(rgba);
    return p;
}

TEST(ScreenshotTest, HeadlessFrameIsAPngOfTheOutputSizeWithTheButtonDrawn) {
    // The scene keeps its 480 by 800 coordinates in both passes; only the output shrinks, to 240
    // by 400 at 0.5.
    for (float scale : {1.0f, 0.5f}) {
        SdlDisplayOptions options;
        options.headless = true;
        options.width = static_cast<int>(480 * scale);
        options.height = static_cast<int>(800 * scale);
        std::string error;
        auto display = SdlDisplay::create(options, error);
        ASSERT_TRUE(display) << error;

        Clip root("screen", Box{0, 0, 480, 800}, 1);
        root.look = "bg.none";
        auto& b = root.add(std::make_unique<Button>("bPlay", Box{100, 300, 280, 80}));
        b.caption = "\u00a1JUGAR!";
        art::ScreenPainter painter;
        painter.paint(display->beginFrame(), root, {});

        const char* tmp = std::getenv("GIRA_TEST_TMP");
        const std::filesystem::path dir = tmp != nullptr ? tmp : "/tmp";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "screenshot_test.png").string();
        // Saved between beginFrame and endFrame, while the painted frame is still the current one.
        ASSERT_TRUE(display->saveScreenshot(path, &error)) << error;
        display->endFrame();

        SDL_Surface* png = IMG_Load(path.c_str());
        ASSERT_NE(png, nullptr) << IMG_GetError();
        EXPECT_EQ(png->w, options.width);
        EXPECT_EQ(png->h, options.height);
        // Takes stage coordinates: at scale 0.5, (130, 340) reads pixel (65, 170). The mask drops
        // alpha, so opaque black compares equal to 0.
        const auto at = [&](float x, float y) {
            return pixelAt(png, static_cast<int>(x * scale), static_cast<int>(y * scale)) &
                   0xFFFFFF;
        };
        EXPECT_EQ(at(20, 20), 0u) << "background left black";
        // Inside the button's box, which spans x 100 to 380 and y 300 to 380.
        EXPECT_NE(at(130, 340), 0u) << "the button face";
        EXPECT_EQ(at(240, 600), 0u) << "nothing below the button";
        SDL_FreeSurface(png);
    }
}

}  // namespace
}  // namespace gira
