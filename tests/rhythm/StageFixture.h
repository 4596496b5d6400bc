// Shared pieces of the stage tests: a host with a language, and a fixture that builds a stage for
// a level with a chart and drives it tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "levels/ChartFile.h"
#include "levels/LevelInfo.h"
#include "rhythm/LevelStage.h"
#include "support/SourceChartFiles.h"

namespace gira::testing {

using FakeHost = QuietLevelHost;

// A level's committed chart, as the game loads it.
inline NoteChart realChart(const LevelInfo& l) {
    auto result = loadChart(SourceChartFiles{}, l);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.chart;
}

inline const LevelInfo& level(int number) {
    return levelTable()[number - 1];
}

class StageFixture {
  public:
    StageFixture(const LevelInfo& level, NoteChart chart, std::string idioma = "EN")
        : host(std::move(idioma)),
          stage(std::make_unique<LevelStage>(level, std::move(chart), host)) {}

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) stage->tickTree();
    }
    // Ticks until the stage has entered `frame` (frames count from 1 at tick 0).
    void runToFrame(int frame) {
        ASSERT_GE(frame, stage->currentFrame());
        while (stage->currentFrame() < frame) tick();
    }
    void tap(Lane lane, int times = 1) {
        for (int i = 0; i < times; ++i) stage->button(lane).onTap.emit();
    }
    const JudgementValues& v() const { return stage->values(); }

    FakeHost host;
    std::unique_ptr<LevelStage> stage;
};

}  // namespace gira::testing
