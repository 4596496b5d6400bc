// Each whole level simulated headless with autoplay, from its first tick to its results.
// - judgeSimulation (the headline): the judge ticked and tapped live tick by tick, as the stage
//   runs it in the game, on the level's plan worked out once (the game and the server work a
//   level's plan out once and share it).
// - judgeSimulationFreshPlan: the same with the plan worked out afresh for every play.
// - levelPlan: working out the plan alone.
// - judgePlay: the batch form a replay's check runs (every tap in order, then the play's end).
// - levelSimulation: a fresh stage from frame 1 to its results frame, the drawing included.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "levels/ChartFile.h"
#include "platform/DirectoryAssets.h"
#include "rhythm/Judge.h"
#include "rhythm/LevelStage.h"

namespace {

// A level with its committed chart (read as the game reads it), its plan and the autoplay's taps
// as the stage makes them; made once per level.
struct LevelCase {
    const gira::LevelInfo* level = nullptr;
    gira::NoteChart chart;
    std::optional<gira::LevelPlan> plan;
    std::vector<gira::TimedTap> taps;
};

const LevelCase& levelCase(benchmark::State& state) {
    static std::array<std::optional<LevelCase>, gira::kLevelCount> cases;
    const auto i = static_cast<std::size_t>(state.range(0));
    if (!cases[i]) {
        LevelCase c;
        c.level = &gira::levelTable()[i];
        c.chart = gira::loadChart(gira::DirectoryAssets(std::string(GIRA_SOURCE_CHARTS) + "/.."),
                                  *c.level)
                      .chart;
        if (!c.chart.empty()) {
            c.plan.emplace(*c.level, c.chart);
            gira::QuietLevelHost host;
            gira::LevelStage played(*c.level, c.chart, host);
            played.setAutoplay(true);
            while (!played.results()) played.tickTree();
            c.taps = played.judgedTaps();
        }
        cases[i] = std::move(c);
    }
    const LevelCase& c = *cases[i];
    state.SetLabel(std::string(c.level->key));
    if (c.chart.empty()) state.SkipWithError("chart missing or refused");
    return c;
}

// One play judged live: each display tick in turn, each tap handed over within its tick.
std::int64_t judgeLive(const gira::LevelPlan& plan, const std::vector<gira::TimedTap>& taps,
                       std::int64_t& ticks) {
    gira::Judge judge(plan);
    std::size_t k = 0;
    for (std::int64_t n = 0; !judge.over(); ++n) {
        judge.tick(n);
        const gira::TimeUs next = gira::tickTime(n + 1);
        for (; k < taps.size() && taps[k].at < next; ++k) judge.tap(taps[k].lane, taps[k].at);
        ++ticks;
    }
    return judge.figures().puntuacion;
}

// The live judge over a whole level, on the level's plan or on one worked out for the play.
void simulate(benchmark::State& state, bool freshPlan) {
    const LevelCase& c = levelCase(state);
    if (!c.plan) return;
    std::int64_t ticks = 0;
    std::int64_t score = 0;
    for (auto _ : state) {
        std::optional<gira::LevelPlan> own;
        if (freshPlan) own.emplace(*c.level, c.chart);
        score += judgeLive(own ? *own : *c.plan, c.taps, ticks);
        benchmark::DoNotOptimize(score);
    }
    state.SetItemsProcessed(ticks);  // items = display ticks
}

void judgeSimulation(benchmark::State& state) {
    simulate(state, false);
}

void judgeSimulationFreshPlan(benchmark::State& state) {
    simulate(state, true);
}

void levelPlan(benchmark::State& state) {
    const LevelCase& c = levelCase(state);
    if (!c.plan) return;
    std::size_t marks = 0;
    for (auto _ : state) {
        const gira::LevelPlan plan(*c.level, c.chart);
        marks += plan.marks().size();
        benchmark::DoNotOptimize(marks);
    }
    state.counters["runs"] = static_cast<double>(c.plan->runCount());
    state.counters["marks"] = static_cast<double>(c.plan->marks().size());
}

void judgePlay(benchmark::State& state) {
    const LevelCase& c = levelCase(state);
    if (!c.plan) return;
    std::int64_t score = 0;
    for (auto _ : state) {
        score += gira::judgePlay(*c.plan, c.taps, 0, {}).pay.score;
        benchmark::DoNotOptimize(score);
    }
}

void levelSimulation(benchmark::State& state) {
    const LevelCase& c = levelCase(state);
    if (!c.plan) return;
    gira::QuietLevelHost host;
    std::int64_t ticks = 0;
    std::int64_t score = 0;
    for (auto _ : state) {
        gira::LevelStage stage(*c.level, c.chart, host);
        stage.setAutoplay(true);
        while (stage.currentFrame() < c.level->resultsFrame) stage.tickTree();
        ticks += stage.ticks();
        score += stage.values().puntuacion;
        benchmark::DoNotOptimize(score);
    }
    state.SetItemsProcessed(ticks);
    state.counters["ticks/level"] = static_cast<double>(c.level->resultsFrame - 1);
}

constexpr int kLast = gira::kLevelCount - 1;
BENCHMARK(judgeSimulation)->DenseRange(0, kLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(judgeSimulationFreshPlan)->DenseRange(0, kLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(levelPlan)->DenseRange(0, kLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(judgePlay)->DenseRange(0, kLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(levelSimulation)->DenseRange(0, kLast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
