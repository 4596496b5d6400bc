// Ticks per second of each whole level simulated headless with autoplay: a fresh stage from
// frame 1 to its results frame (levelSimulation, the drawing included), and the judge alone
// ticked and tapped live the same way, its level plan worked out afresh each time
// (judgeSimulation).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "levels/ChartFile.h"
#include "platform/DirectoryAssets.h"
#include "rhythm/Judge.h"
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

void judgeSimulation(benchmark::State& state) {
    const gira::LevelInfo& level = gira::levelTable()[state.range(0)];
    const gira::NoteChart chart = chartOf(level);
    if (chart.empty()) {
        state.SkipWithError("chart missing or refused");
        return;
    }
    // The autoplay's taps, as the stage makes them.
    NoHost host;
    gira::LevelStage played(level, chart, host);
    played.setAutoplay(true);
    while (!played.results()) played.tickTree();
    const std::vector<gira::TimedTap> taps = played.judgedTaps();
    std::int64_t ticks = 0;
    std::int64_t score = 0;
    for (auto _ : state) {
        const gira::LevelPlan plan(level, chart);
        gira::Judge judge(plan);
        std::size_t k = 0;
        for (std::int64_t n = 0; !judge.over(); ++n) {
            judge.tick(n);
            while (k < taps.size() && taps[k].at < gira::tickTime(n + 1)) {
                judge.tap(taps[k].lane, taps[k].at);
                ++k;
            }
            ++ticks;
        }
        score += judge.figures().puntuacion;
        benchmark::DoNotOptimize(score);
    }
    state.SetLabel(std::string(level.key));
    state.SetItemsProcessed(ticks);
}

BENCHMARK(judgeSimulation)->DenseRange(0, gira::kLevelCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(levelSimulation)->DenseRange(0, gira::kLevelCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
