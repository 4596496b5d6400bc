// Note chart files: one launch per line, "<frame> <Lane>" with the lane's colour word; '#' starts
// a comment; blank lines are allowed. The parser refuses a chart that breaks any of the level's
// chart rules, naming the file, the line and the rule.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "platform/AssetFiles.h"

namespace gira {

struct ChartParseResult {
    NoteChart chart;    // empty when the file was refused
    std::string error;  // "<file>:<line>: <rule>: <detail>", empty when the chart is good
    bool ok() const { return error.empty(); }
};

// Rule names as they appear in error messages.
namespace chartrule {
inline constexpr std::string_view kSyntax = "syntax";
inline constexpr std::string_view kLane = "level lanes";
inline constexpr std::string_view kOrder = "frames strictly increase";
inline constexpr std::string_view kIdleAtJump = "idle before the jump";
inline constexpr std::string_view kSameLaneGap = "same-lane gap";
inline constexpr std::string_view kFirstLaunch = "first launch";
inline constexpr std::string_view kLastLaunch = "last launch";
inline constexpr std::string_view kOpening = "level 1 opening";
inline constexpr std::string_view kLaneCounts = "launches per lane";
inline constexpr std::string_view kTotal = "total launches";
inline constexpr std::string_view kClosestGap = "closest same-lane gap";
}  // namespace chartrule

ChartParseResult parseChart(const LevelInfo& level, std::string_view fileName,
                            std::string_view text);

// The name under which the game reads a level's chart: "charts/<LevelKey>.chart".
std::string chartAssetName(const LevelInfo& level);

// Reads and checks one level's chart from the app's files.
ChartParseResult loadChart(const AssetFiles& files, const LevelInfo& level);

struct AllChartsResult {
    std::array<NoteChart, kLevelCount> charts;  // in level order
    std::string error;                          // the first refusal, empty when all are good
    bool ok() const { return error.empty(); }
};

// Reads and checks the seven charts; stops at the first that is missing or refused.
AllChartsResult loadAllCharts(const AssetFiles& files);

}  // namespace gira
