// gira-gallery: renders the demo screens headless to PNG files, to judge the look.
//   gira-gallery [OUT_DIR] [--scale S] [--banner]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "art/DemoScenes.h"
#include "art/ScreenPainter.h"
#include "platform/PlaceholderBanner.h"
#include "platform/sdl/SdlDisplay.h"

// Parses the arguments, opens one headless display, then paints each demo scene into its own frame
// and saves it; returns 1 at the first failure, leaving pictures already written.
int main(int argc, char** argv) {
    std::string outDir = "build/gallery";
    float scale = 1.0f;
    bool banner = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc) {
            scale = std::strtof(argv[++i], nullptr);
        } else if (a == "--banner") {
            banner = true;
        } else {
            // Anything not matched above is taken as the output directory, and the last one given
            // wins.
            outDir = a;
        }
    }
    // Written as a negated range so that NaN is rejected too; text that strtof cannot parse gives
    // 0 and also falls back to 1.0.
    if (!(scale > 0.1f && scale <= 4.0f)) scale = 1.0f;
    std::filesystem::create_directories(outDir);

    gira::SdlDisplayOptions options;
    options.headless = true;
    options.width = static_cast<int>(gira::kStageWidth * scale);
    options.height = static_cast<int>(gira::kStageHeight * scale);
    std::string error;
    auto display = gira::SdlDisplay::create(options, error);
    if (!display) {
        std::fprintf(stderr, "gira-gallery: %s\n", error.c_str());
        return 1;
    }
    gira::PlaceholderBanner ads(banner);
    ads.init("placeholder");
    ads.show(gira::HAlign::Right, gira::VAlign::Bottom);

    gira::art::ScreenPainter painter;
    int written = 0;
    for (auto& scene : gira::art::demoScenes()) {
        // A fresh state with fixed times, not a clock, keeps the animation moment the same for
        // each scene and run.
        gira::art::PaintState state;
        state.language = scene.language;
        state.timeSec = 1.25;
        state.tickFraction = 0.5f;
        state.banner = &ads;
        auto& canvas = display->beginFrame();
        painter.paint(canvas, *scene.root, state);
        // The scene name becomes the file name, so names must be unique or a later picture
        // replaces an earlier one.
        const std::string path = outDir + "/" + scene.name + ".png";
        // Saved while the frame is still open, before endFrame.
        if (!display->saveScreenshot(path, &error)) {
            std::fprintf(stderr, "gira-gallery: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        display->endFrame();
        std::printf("%s\n", path.c_str());
        ++written;
    }
    std::printf("gira-gallery: %d pictures (%s renderer)\n", written,
                display->rendererName().c_str());
    SDL_Quit();
    return 0;
}
