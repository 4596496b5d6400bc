// libFuzzer target: the chart parser must take any text without faults; the first byte picks the
// level. A chart it accepts must keep the level's counts, bounds and frame order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "levels/ChartFile.h"
#include "levels/ChartRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& level = gira::levelTable()[data[0] % gira::kLevelCount];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto result = gira::parseChart(level, "fuzz.chart", text);
    if (!result.ok()) {
        if (!result.chart.empty() || result.error.rfind("fuzz.chart:", 0) != 0) std::abort();
        return 0;
    }
    const auto& chart = result.chart;
    if (static_cast<int>(chart.size()) != level.totalLaunches) std::abort();
    if (chart.front().frame != level.firstLaunch || chart.back().frame != level.lastLaunch) {
        std::abort();
    }
    for (std::size_t i = 1; i < chart.size(); ++i) {
        if (chart[i].frame <= chart[i - 1].frame) std::abort();
    }
    for (const auto& l : chart) {
        if (!gira::levelHasLane(level, l.lane)) std::abort();
        if (l.frame + gira::noteRunTicks(l.lane) > level.jumpFrame) std::abort();
    }
    return 0;
}
