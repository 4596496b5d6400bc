// The cost of proving a reported play: decoding its replay and re-playing it to its figures, as
// gira-server does for every score report. Each level's autoplayed play (every note tapped), and
// the decoding alone. Target: at most 20 µs for the busiest level in a release build.
#include <benchmark/benchmark.h>

#include <string>

#include "levels/BuiltInCharts.h"
#include "rhythm/LevelStage.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"

namespace {

const std::array<gira::NoteChart, gira::kLevelCount>& charts() {
    static const auto all = gira::builtInCharts();
    return all.charts;
}

std::string autoplayedReplay(const gira::LevelInfo& level) {
    const gira::NoteChart& chart = charts()[static_cast<std::size_t>(level.number - 1)];
    gira::QuietLevelHost host;
    gira::LevelStage stage(level, chart, host);
    stage.setAutoplay(true);
    while (!stage.results()) stage.tickTree();
    return gira::encodeReplay(gira::replayOf(stage, chart, host.getItems()));
}

void replayCheck(benchmark::State& state) {
    const gira::LevelInfo& level = gira::levelTable()[static_cast<std::size_t>(state.range(0))];
    const std::string text = autoplayedReplay(level);
    // The server works out each level's plan once, when it starts.
    const gira::LevelPlan plan(level, charts()[static_cast<std::size_t>(level.number - 1)]);
    int score = 0;
    for (auto _ : state) {
        const auto replay = gira::decodeReplay(text, charts());
        const auto figures = gira::replayFigures(*replay, plan);
        score += figures->score;
        benchmark::DoNotOptimize(score);
    }
    state.SetLabel(std::string(level.key) + ", " + std::to_string(text.size()) + " chars");
}

void replayDecode(benchmark::State& state) {
    const gira::LevelInfo& level = gira::levelTable()[static_cast<std::size_t>(state.range(0))];
    const std::string text = autoplayedReplay(level);
    std::size_t taps = 0;
    for (auto _ : state) {
        taps += gira::decodeReplay(text, charts())->taps.size();
        benchmark::DoNotOptimize(taps);
    }
    state.SetLabel(std::string(level.key));
}

BENCHMARK(replayCheck)->DenseRange(0, gira::kLevelCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(replayDecode)->DenseRange(0, gira::kLevelCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
