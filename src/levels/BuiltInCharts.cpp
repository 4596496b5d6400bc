/*
 * Parses the chart texts compiled into the program through the same checks as chart files,
 * dropping the charts already parsed when one is refused.
 */
#include "levels/BuiltInCharts.h"

namespace gira {

AllChartsResult builtInCharts() {
    AllChartsResult all;
    for (const LevelInfo& level : levelTable()) {
        auto one = parseChart(level, chartAssetName(level), builtInChartText(level.key));
        if (!one.ok()) {
            all.error = std::move(one.error);
            all.charts = {};
            return all;
        }
        all.charts[static_cast<std::size_t>(level.number - 1)] = std::move(one.chart);
    }
    return all;
}

}  // namespace gira
