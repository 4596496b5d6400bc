// The chart files: the seven committed charts keep every rule and sit on their songs' beat grids;
// the parser refuses each broken rule with the file, the line and the rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/SourceChartFiles.h"
#include "levels/ChartFile.h"
#include "levels/ChartRules.h"

namespace gira {
namespace {

using testing::SourceChartFiles;

class CommittedChart : public ::testing::TestWithParam<int> {
  protected:
    const LevelInfo& level() const { return levelTable()[GetParam()]; }
};

TEST_P(CommittedChart, KeepsTheLevelTable) {
    const auto result = loadChart(SourceChartFiles{}, level());
    ASSERT_TRUE(result.ok()) << result.error;
    const NoteChart& chart = result.chart;
    ASSERT_EQ(static_cast<int>(chart.size()), level().totalLaunches);
    EXPECT_EQ(chart.front().frame, level().firstLaunch);
    EXPECT_EQ(chart.back().frame, level().lastLaunch);
    std::array<int, kLaneCount> counts{};
    for (const Launch& l : chart) ++counts[static_cast<int>(l.lane)];
    EXPECT_EQ(counts, level().launchesPerLane);
}

TEST_P(CommittedChart, EveryNoteReachesItsTargetOnTheBeatGrid) {
    const auto result = loadChart(SourceChartFiles{}, level());
    ASSERT_TRUE(result.ok()) << result.error;
    const BeatGrid grid = beatGrid(level());
    for (std::size_t i = 0; i < result.chart.size(); ++i) {
        const Launch& l = result.chart[i];
        const double target = targetTickOfLaunch(l.frame);
        const double halfBeats = std::round(2.0 * (target - grid.originTick) / grid.ticksPerBeat);
        const double onGrid = grid.originTick + halfBeats / 2.0 * grid.ticksPerBeat;
        // Level 1's given opening may sit a tick off the grid; everything else is rounded to it.
        const double slack = i < level().chart.opening.size() ? 1.0 : 0.5;
        EXPECT_LE(std::abs(onGrid - target), slack + 1e-9)
            << level().key << " launch " << i + 1 << " at frame " << l.frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CommittedChart, ::testing::Range(0, kLevelCount),
                         [](const auto& info) {
                             return std::string(levelTable()[info.param].key);
                         });

TEST(LoadAllCharts, ReadsTheSevenInLevelOrder) {
    const auto all = loadAllCharts(SourceChartFiles{});
    ASSERT_TRUE(all.ok()) << all.error;
    for (int i = 0; i < kLevelCount; ++i) {
        EXPECT_EQ(static_cast<int>(all.charts[i].size()), levelTable()[i].totalLaunches);
    }
    EXPECT_EQ(all.charts[0].front(), (Launch{235, Lane::Roja}));
}

TEST(LoadAllCharts, NamesTheFileThatIsMissingOrRefused) {
    SourceChartFiles files;
    files.overrides["charts/lvl2_2.chart"] = "112 Amarillo\n";
    auto all = loadAllCharts(files);
    EXPECT_EQ(all.error.rfind("charts/lvl2_2.chart:1: syntax:", 0), 0u) << all.error;
    EXPECT_TRUE(all.charts[0].empty());
}

// Small levels for the refusal fixtures: a level-2-like one (same-lane gaps of at least 31) and a
// level-5-like one (closest same-lane gap exactly 11). Three lanes, 2/1/1 launches.
LevelInfo smallLevel(int number, int jumpFrame = 240) {
    LevelInfo l = levelTable()[number - 1];
    l.lanes = 3;
    l.launchesPerLane = {2, 1, 1, 0, 0};
    l.totalLaunches = 4;
    l.firstLaunch = 100;
    l.lastLaunch = 200;
    l.jumpFrame = jumpFrame;
    l.resultsFrame = jumpFrame + 20;
    return l;
}

struct RefusalCase {
    const char* name;
    LevelInfo level;
    std::string text;
    std::string_view rule;  // empty: the chart is good
    int line;
};

std::string levelOneWith(int line, const std::string& replacement) {
    std::string text = *SourceChartFiles{}.read("charts/lvl1_1.chart");
    std::size_t pos = 0;
    for (int i = 1; i < line; ++i) pos = text.find('\n', pos) + 1;
    const std::size_t end = text.find('\n', pos);
    return text.replace(pos, end - pos, replacement);
}

int lineOf(const std::string& text, const std::string& content) {
    const auto at = text.find("\n" + content);
    int line = 2;
    for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return line;
}

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ChartRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChartRefusal, NamesFileLineAndRule) {
    const auto& c = GetParam();
    const auto result = parseChart(c.level, "fixture.chart", c.text);
    if (c.rule.empty()) {
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(static_cast<int>(result.chart.size()), c.level.totalLaunches);
        return;
    }
    const std::string prefix =
        "fixture.chart:" + std::to_string(c.line) + ": " + std::string(c.rule) + ":";
    EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << result.error;
    EXPECT_TRUE(result.chart.empty());
}

const std::string kGoodEasy = "100 Verde\n140 Roja\n150 Rosa\n200 Verde\n";
const std::string kGoodHard = "100 Verde\n111 Verde\n150 Roja\n200 Rosa\n";

std::vector<RefusalCase> refusalCases() {
    using namespace chartrule;
    const LevelInfo easy = smallLevel(2);
    const LevelInfo hard = smallLevel(5);
    const std::string one = *SourceChartFiles{}.read("charts/lvl1_1.chart");
    return {
        {"GoodEasy", easy, kGoodEasy, {}, 0},
        {"GoodHard", hard, kGoodHard, {}, 0},
        {"CommentsBlankLinesAndCrlf",
         easy,
         "# head\r\n\r\n100 Verde # first\r\n140\tRoja\r\n  150 Rosa  \r\n200 Verde",
         {},
         0},
        {"NotANumber", easy, "100 Verde\nabc Roja\n", kSyntax, 2},
        {"NoLane", easy, "100\n", kSyntax, 1},
        {"UnknownLane", easy, "100 Amarillo\n", kSyntax, 1},
        {"LaneWordCase", easy, "100 verde\n", kSyntax, 1},
        {"ExtraWord", easy, "100 Verde Roja\n", kSyntax, 1},
        {"NegativeFrame", easy, "-100 Verde\n", kSyntax, 1},
        {"ZeroFrame", easy, "0 Verde\n", kSyntax, 1},
        {"HugeFrame", easy, "99999999999999999999 Verde\n", kSyntax, 1},
        {"NumberWithTail", easy, "100x Verde\n", kSyntax, 1},
        {"LaneOutsideTheLevel", easy, "100 Azul\n", kLane, 1},
        {"OrangeInFourLanes", levelTable()[2], "112 Naranja\n", kLane, 1},
        {"SameFrameTwice", easy, "100 Verde\n100 Roja\n", kOrder, 2},
        {"FramesGoBack", easy, "100 Verde\n140 Roja\n120 Rosa\n", kOrder, 3},
        {"StillRunningAtTheJump", smallLevel(2, 223), kGoodEasy, kIdleAtJump, 4},
        {"GreenJustIdleAtTheJump", smallLevel(2, 224), kGoodEasy, {}, 0},
        {"PinkRunsOneFrameLonger", smallLevel(5, 224), kGoodHard, kIdleAtJump, 4},
        {"JustIdleAtTheJump", smallLevel(5, 225), kGoodHard, {}, 0},
        {"EasyGapOf30", easy, "100 Verde\n130 Verde\n", kSameLaneGap, 2},
        {"EasyGapOf31", easy, "100 Verde\n131 Verde\n140 Roja\n150 Rosa\n200 Rosa\n", kLaneCounts,
         5},
        {"HardGapOf10", hard, "100 Verde\n110 Verde\n", kSameLaneGap, 2},
        {"FirstLaunchLate", easy, "101 Verde\n140 Roja\n150 Rosa\n200 Verde\n", kFirstLaunch, 1},
        {"LastLaunchEarly", easy, "100 Verde\n140 Roja\n150 Rosa\n199 Verde\n", kLastLaunch, 4},
        {"LaneCounts", easy, "100 Verde\n140 Roja\n150 Rosa\n200 Rosa\n", kLaneCounts, 4},
        {"TooManyLaunches", easy, "100 Verde\n140 Roja\n150 Rosa\n180 Roja\n200 Verde\n",
         kLaneCounts, 5},
        {"Empty", easy, "", kTotal, 0},
        {"OnlyComments", easy, "# nothing here\n\n", kTotal, 2},
        {"ClosestGapNeverReached", hard, "100 Verde\n150 Roja\n170 Rosa\n200 Verde\n", kClosestGap,
         4},
        {"ClosestGapTooWide", hard, "100 Verde\n112 Verde\n150 Roja\n200 Rosa\n", kClosestGap, 2},
        {"Level1AsCommitted", levelTable()[0], one, {}, 0},
        {"Level1OpeningLane", levelTable()[0], levelOneWith(lineOf(one, "288 Verde"), "288 Rosa"),
         kOpening, lineOf(one, "288 Verde")},
        {"Level1OpeningFrame", levelTable()[0], levelOneWith(lineOf(one, "270 Roja"), "272 Roja"),
         kOpening, lineOf(one, "270 Roja")},
    };
}

INSTANTIATE_TEST_SUITE_P(Rules, ChartRefusal, ::testing::ValuesIn(refusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira
