// CPU cost of drawing one busy frame with the SDL renderer into an offscreen surface (software)
// or a window (GL under xvfb-run): the demo play field (five lanes, notes, bursts, HUD), and the
// real level 5 stage (five lanes) stopped on its busiest tick of an autoplayed song.
//   bench_frame_draw                       software renderer, headless
//   GIRA_BENCH_WINDOW=1 xvfb-run -a bench_frame_draw   windowed, the default (GL) renderer
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "art/DemoScenes.h"
#include "art/ScreenPainter.h"
#include "levels/ChartFile.h"
#include "platform/DirectoryAssets.h"
#include "platform/headless/RecordingCanvas.h"
#include "platform/sdl/SdlDisplay.h"
#include "rhythm/LevelStage.h"

namespace {

// The committed chart, read as the game reads it.
gira::NoteChart chartOf(const gira::LevelInfo& level) {
    return gira::loadChart(gira::DirectoryAssets(std::string(GIRA_SOURCE_CHARTS) + "/.."), level)
        .chart;
}

// Level 5 autoplayed up to the tick with the most running notes and playing feedback clips
// between frames 99 and the jump (the first such tick), replayed from a fresh stage.
std::unique_ptr<gira::LevelStage> busiestLevelFive() {
    static gira::QuietLevelHost host;
    const gira::LevelInfo& level = gira::levelTable()[4];
    const gira::NoteChart chart = chartOf(level);
    const auto busy = [](const gira::LevelStage& stage) {
        int n = 0;
        for (const auto& child : stage.children()) {
            if (child->kind() != gira::ControlKind::Clip) continue;
            n += static_cast<const gira::Clip&>(*child).currentFrame() > 1 ? 1 : 0;
        }
        return n;
    };
    std::int64_t bestTick = 0;
    int best = -1;
    {
        gira::LevelStage stage(level, chart, host);
        stage.setAutoplay(true);
        while (stage.currentFrame() < level.jumpFrame) {
            stage.tickTree();
            if (stage.currentFrame() > gira::kJudgementStartFrame && busy(stage) > best) {
                best = busy(stage);
                bestTick = stage.ticks();
            }
        }
    }
    auto stage = std::make_unique<gira::LevelStage>(level, chart, host);
    stage->setAutoplay(true);
    while (stage->ticks() < bestTick) stage->tickTree();
    return stage;
}

enum class Scene { Demo, LevelFive };

std::unique_ptr<gira::Clip> sceneRoot(Scene scene) {
    if (scene == Scene::LevelFive) return busiestLevelFive();
    return gira::art::demoPlayField(0);
}

void drawFrames(benchmark::State& state, bool window, int w, int h, Scene scene = Scene::Demo) {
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
    painter.setNoteBoxAt(gira::noteBoxAt);
    auto field = sceneRoot(scene);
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
void BM_LevelFiveSoftware480x800(benchmark::State& state) {
    drawFrames(state, false, 480, 800, Scene::LevelFive);
}
void BM_LevelFiveWindow(benchmark::State& state) {
    if (std::getenv("GIRA_BENCH_WINDOW") == nullptr) {
        state.SkipWithError("set GIRA_BENCH_WINDOW=1 and run under xvfb-run");
        return;
    }
    drawFrames(state, true, 450, 750, Scene::LevelFive);
}
void BM_LevelFivePainterOnly(benchmark::State& state) {
    gira::art::ScreenPainter painter;
    painter.setNoteBoxAt(gira::noteBoxAt);
    auto stage = busiestLevelFive();
    gira::RecordingCanvas canvas;
    canvas.keepVertices = false;
    gira::art::PaintState ps;
    ps.language = "EN";
    ps.tickFraction = 0.5f;
    for (auto _ : state) {
        canvas.clear();
        painter.paint(canvas, *stage, ps);
        benchmark::DoNotOptimize(canvas.vertexCount);
    }
    state.counters["triangles"] = static_cast<double>(canvas.vertexCount / 3);
    state.counters["textLines"] = static_cast<double>(canvas.texts.size());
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
BENCHMARK(BM_LevelFiveSoftware480x800)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelFiveWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelFivePainterOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
