// Ticks per second of each whole level simulated headless with autoplay: a fresh stage from
// frame 1 to its results frame, as a replay or a server-side check would run it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "levels/ChartFile.h"
#include "platform/DirectoryAssets.h"
#include "rhythm/LevelStage.h"

namespace {

using NoHost = gira::QuietLevelHost;

// The committed chart, read as the game reads it.
gira::NoteChart chartOf(const gira::LevelInfo& level) {
    return gira::loadChart(gira::DirectoryAssets(std::string(GIRA_SOURCE_CHARTS) + "/.."), level)
        .chart;
}

void levelSimulation(benchmark::State& state) {
    const gira::LevelInfo& level = gira::levelTable()[state.range(0)];
    const gira::NoteChart chart = chartOf(level);
    if (chart.empty()) {
        state.SkipWithError("chart missing or refused");
        return;
    }
    NoHost host;
    std::int64_t ticks = 0;
    std::int64_t score = 0;
    for (auto _ : state) {
        gira::LevelStage stage(level, chart, host);
        stage.setAutoplay(true);
        while (stage.currentFrame() < level.resultsFrame) stage.tickTree();
        ticks += stage.ticks();
        score += stage.values().puntuacion;
        benchmark::DoNotOptimize(score);
    }
    state.SetLabel(std::string(level.key));
    state.SetItemsProcessed(ticks);  // items = display ticks
    state.counters["ticks/level"] = static_cast<double>(level.resultsFrame - 1);
}

BENCHMARK(levelSimulation)->DenseRange(0, gira::kLevelCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
