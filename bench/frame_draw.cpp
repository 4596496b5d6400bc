// CPU cost of drawing one busy frame (the demo play field: five lanes, notes, bursts, HUD) with
// the SDL renderer into an offscreen surface (software) or a window (GL under xvfb-run).
//   bench_frame_draw                       software renderer, headless
//   GIRA_BENCH_WINDOW=1 xvfb-run -a bench_frame_draw   windowed, the default (GL) renderer
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "art/DemoScenes.h"
#include "art/ScreenPainter.h"
#include "platform/headless/RecordingCanvas.h"
#include "platform/sdl/SdlDisplay.h"

namespace {

void drawFrames(benchmark::State& state, bool window, int w, int h) {
    if (window && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    gira::SdlDisplayOptions options;
    options.headless = !window;
    options.width = w;
    options.height = h;
    options.vsync = false;
    std::string error;
    auto display = gira::SdlDisplay::create(options, error);
    if (!display) {
        state.SkipWithError(error.c_str());
        return;
    }
    gira::art::ScreenPainter painter;
    auto field = gira::art::demoPlayField(0);
    double t = 0;
    std::size_t triangles = 0, geometry = 0, texts = 0;
    for (auto _ : state) {
        gira::art::PaintState ps;
        ps.language = "ES";
        ps.timeSec = t;
        ps.tickFraction = static_cast<float>(std::fmod(t * 24, 1.0));
        auto& canvas = display->beginFrame();
        painter.paint(canvas, *field, ps);
        display->endFrame();
        triangles = canvas.stats().triangles;
        geometry = canvas.stats().geometryCalls;
        texts = canvas.stats().textLines;
        t += 1.0 / 60;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["geometryCalls"] = static_cast<double>(geometry);
    state.counters["textLines"] = static_cast<double>(texts);
    state.SetLabel(display->rendererName());
    display.reset();
    if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_BusyFrameSoftware480x800(benchmark::State& state) {
    drawFrames(state, false, 480, 800);
}
void BM_BusyFrameSoftware1080x1920(benchmark::State& state) {
    drawFrames(state, false, 1080, 1920);
}
void BM_BusyFrameWindow(benchmark::State& state) {
    if (std::getenv("GIRA_BENCH_WINDOW") == nullptr) {
        state.SkipWithError("set GIRA_BENCH_WINDOW=1 and run under xvfb-run");
        return;
    }
    drawFrames(state, true, 450, 750);
}

// The painter alone, with no rasteriser: the cost of building the geometry.
void BM_BusyFramePainterOnly(benchmark::State& state) {
    gira::art::ScreenPainter painter;
    auto field = gira::art::demoPlayField(0);
    gira::RecordingCanvas canvas;
    canvas.keepVertices = false;
    for (auto _ : state) {
        canvas.clear();
        painter.paint(canvas, *field, {});
        benchmark::DoNotOptimize(canvas.vertexCount);
    }
    state.counters["triangles"] = static_cast<double>(canvas.vertexCount / 3);
}

BENCHMARK(BM_BusyFrameSoftware480x800)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusyFrameSoftware1080x1920)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusyFrameWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusyFramePainterOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
