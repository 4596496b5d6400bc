// The lateness of a player's taps on a steady beat: the figure from clean, jittery, early and very
// late taps; strays and taps outside the beats left out; too few taps give no figure.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibrate/TapOffset.h"

namespace gira {
namespace {

constexpr TapBeats kGrid = {millis(1000), millis(750), 16};

TimeUs beatAt(int k) {
    return kGrid.first + kGrid.period * k;
}

struct Case {
    const char* name;
    std::function<std::vector<TimeUs>()> taps;
    std::optional<int> millis;
    int used;
    int dropped;
};

std::vector<TimeUs> everyBeat(TimeUs late, int beats = 16) {
    std::vector<TimeUs> taps;
    for (int k = 0; k < beats; ++k) taps.push_back(beatAt(k) + late);
    return taps;
}

const Case kCases[] = {
    {"FortyLate", [] { return everyBeat(millis(40)); }, 40, 16, 0},
    {"OnTheBeat", [] { return everyBeat(0); }, 0, 16, 0},
    {"Early", [] { return everyBeat(millis(-30)); }, -30, 16, 0},
    // Wireless headphones: later than half a beat would wrap to the next beat without the bias.
    {"VeryLate", [] { return everyBeat(millis(450)); }, 450, 16, 0},
    {"Jittery",
     [] {
         std::vector<TimeUs> taps;
         const int jitter[] = {-15, 9, 14, -8, 3, -12, 15, -4, 7, -10, 11, -2, 5, -14, 13, -6};
         for (int k = 0; k < 16; ++k) taps.push_back(beatAt(k) + millis(60 + jitter[k]));
         return taps;
     },
     60, 16, 0},
    // A slip, a double tap, a tap before the beats begin and one after they end: left out.
    {"StraysLeftOut",
     [] {
         auto taps = everyBeat(millis(40));
         taps.push_back(beatAt(3) + millis(330));
         taps.push_back(beatAt(7) + millis(40) + millis(200));
         taps.push_back(beatAt(0) - millis(400));
         taps.push_back(beatAt(15) + millis(600));
         return taps;
     },
     40, 16, 4},
    // Hurried and hesitant taps inside the stray distance pull a plain mean; the trim does not.
    {"TrimmedEnds",
     [] {
         auto taps = everyBeat(millis(40), 14);
         taps.push_back(beatAt(14) + millis(40 - 110));
         taps.push_back(beatAt(15) + millis(40 + 110));
         return taps;
     },
     40, 16, 0},
    {"TooFew", [] { return everyBeat(millis(40), kLeastCountedTaps - 1); }, std::nullopt, 7, 0},
    // Enough taps, but most of them strays about another lateness than the rest.
    {"TooFewNearTheRest",
     [] {
         auto taps = everyBeat(millis(40), 9);
         for (int k = 9; k < 16; ++k) taps.push_back(beatAt(k) + millis(300));
         return taps;
     },
     40, 9, 7},
    {"None", [] { return std::vector<TimeUs>(); }, std::nullopt, 0, 0},
};

class TapOffsetCase : public ::testing::TestWithParam<Case> {};

TEST_P(TapOffsetCase, GivesTheTapsLateness) {
    const auto taps = GetParam().taps();
    const TapOffset got = tapOffset(kGrid, taps);
    EXPECT_EQ(got.millis, GetParam().millis);
    EXPECT_EQ(got.used, GetParam().used);
    EXPECT_EQ(got.dropped, GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(Taps, TapOffsetCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira
