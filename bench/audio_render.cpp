// Render time of each level's song (composed on a stand-in chart of the level's size), and
// the composer's own cost. Songs are rendered whole, once, ahead of play.
#include <benchmark/benchmark.h>

#include "levels/LevelInfo.h"
#include "levels/SongComposer.h"
#include "levels/StandInChart.h"
#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"

using namespace gira;

static void BM_RenderSong(benchmark::State& state) {
    const LevelInfo& level = levelTable()[static_cast<std::size_t>(state.range(0))];
    const MusicScore score = composeSong(level, standInChart(level)).score;
    const SoundfontChoice font = findSoundfont("");
    if (!font.path) {
        state.SkipWithError(font.problem.c_str());
        return;
    }
    std::string problem;
    auto renderer = SynthRenderer::open(*font.path, problem);
    if (!renderer) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        auto pcm = renderer->renderAll(score);
        benchmark::DoNotOptimize(pcm.data());
    }
    const double seconds = static_cast<double>(score.length) / kMicrosPerSecond;
    state.SetLabel(std::string(level.key) + " " + std::string(songStyle(level.number).name));
    state.counters["song_s"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSong)
    ->DenseRange(0, kLevelCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

static void BM_ComposeSong(benchmark::State& state) {
    const LevelInfo& level = levelTable()[static_cast<std::size_t>(state.range(0))];
    const NoteChart chart = standInChart(level);
    for (auto _ : state) {
        auto song = composeSong(level, chart);
        benchmark::DoNotOptimize(song.score.events.data());
    }
}
BENCHMARK(BM_ComposeSong)->DenseRange(0, kLevelCount - 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
