// The lateness of a player's taps on a steady beat: the figure from clean, jittery, early and very
// late taps; strays and taps outside the beats left out; too few taps give no figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    // Enough taps, but nearly half of them strays about another lateness than the rest: too
    // uneven to tell which is the player's.
    {"TooFewNearTheRest",
     [] {
         auto taps = everyBeat(millis(40), 9);
         for (int k = 9; k < 16; ++k) taps.push_back(beatAt(k) + millis(300));
         return taps;
     },
     std::nullopt, 9, 7},
    // A few slips among steady taps still give the figure.
    {"ThreeSlipsPass",
     [] {
         auto taps = everyBeat(millis(40));
         for (int k : {2, 8, 13}) taps.push_back(beatAt(k) + millis(340));
         return taps;
     },
     40, 16, 3},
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

namespace gira {
namespace {

// Step 2's grid: bars of four beats at 750 ms, the fourth silent.
constexpr TapBeats kBars = {millis(1000), millis(750), 24, 4};

// A tap on every sounding beat, `late` after it, with a small steady jitter.
std::vector<TimeUs> onTheClicks(TimeUs late, bool onRestsToo = false) {
    std::vector<TimeUs> taps;
    const int jitter[] = {-9, 4, 11, -3, 7, -12, 2, 8, -6, 10, -1, 5};
    for (int k = 0; k < kBars.beats; ++k) {
        if (!sounds(kBars, k) && !onRestsToo) continue;
        taps.push_back(kBars.first + kBars.period * k + late + millis(jitter[k % 12]));
    }
    return taps;
}

// Taps at moments from a fixed pseudo-random sequence over the whole step.
std::vector<TimeUs> atRandom(int count, std::uint32_t seed) {
    std::vector<TimeUs> taps;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        taps.push_back(millis(500) + TimeUs(seed % 19000000u));
    }
    std::sort(taps.begin(), taps.end());
    return taps;
}

struct WideCase {
    const char* name;
    std::function<std::vector<TimeUs>()> taps;
    int leastMs, mostMs;  // the lateness searched
    std::optional<int> millis;
    TapRefusal refused;
};

const WideCase kWideCases[] = {
    {"OnTime", [] { return onTheClicks(0); }, -500, 1000, 0, TapRefusal::None},
    {"FortyLate", [] { return onTheClicks(millis(40)); }, -500, 1000, 40, TapRefusal::None},
    // Beyond three quarters of a beat: the rests tell it from a beat less.
    {"NineHundredLate", [] { return onTheClicks(millis(900)); }, -500, 1000, 900, TapRefusal::None},
    // The whole range of the audio offset on top of a slow touch screen.
    {"FourteenHundredLate", [] { return onTheClicks(millis(1400)); }, -100, 1400, 1400,
     TapRefusal::None},
    // Heard before the beat (a display slower than the speakers): early keeps its sign.
    {"ThreeHundredEarly", [] { return onTheClicks(millis(-300)); }, -500, 1000, -300,
     TapRefusal::None},
    // Later than the range can hold: refused, never taken for a lateness a beat or a bar less.
    {"BeyondTheRange", [] { return onTheClicks(millis(1800)); }, -500, 1000, std::nullopt,
     TapRefusal::Ambiguous},
    {"TappedOnTheRestsToo", [] { return onTheClicks(millis(40), true); }, -500, 1000, std::nullopt,
     TapRefusal::Ambiguous},
    {"ScarcelyAny", [] { return std::vector<TimeUs>(3, millis(1040)); }, -500, 1000, std::nullopt,
     TapRefusal::TooFew},
};

class WideLateness : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideLateness, IsMeasuredWithItsSignOrRefused) {
    const WideCase& c = GetParam();
    const auto taps = c.taps();
    const TapOffset got = tapOffsetWithin(kBars, taps, millis(c.leastMs), millis(c.mostMs));
    EXPECT_EQ(got.refused, c.refused);
    if (c.millis) {
        ASSERT_TRUE(got.millis);
        EXPECT_NEAR(*got.millis, *c.millis, 2);
    } else {
        EXPECT_FALSE(got.millis);
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, WideLateness, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Taps at random give no figure on either step's grid, however many there are.
class RandomTaps : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomTaps, AreRefused) {
    for (const int count : {16, 40, 80}) {
        const auto taps = atRandom(count, GetParam());
        const TapOffset look = tapOffset(kGrid, taps);
        EXPECT_FALSE(look.millis) << count << " taps, spread " << look.spreadMs;
        EXPECT_NE(look.refused, TapRefusal::None);
        const TapOffset listen = tapOffsetWithin(kBars, taps, millis(-500), millis(1000));
        EXPECT_FALSE(listen.millis) << count << " taps, spread " << listen.spreadMs;
        EXPECT_NE(listen.refused, TapRefusal::None);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTaps, ::testing::Values(1u, 7u, 42u, 2027u, 90210u));

// The spread bound: taps whose standard deviation passes it are refused, and say how wide.
TEST(TapSpread, TooUnevenTapsAreRefusedWithTheirSpread) {
    std::vector<TimeUs> taps;
    const int wide[] = {-100, 95,  -80, 110, -60,  70, -110, 90,
                        -95,  100, -70, 85,  -105, 60, -90,  80};
    for (int k = 0; k < 16; ++k) taps.push_back(beatAt(k) + millis(40 + wide[k]));
    const TapOffset got = tapOffset(kGrid, taps);
    EXPECT_EQ(got.refused, TapRefusal::TooUneven);
    EXPECT_FALSE(got.millis);
    EXPECT_GT(got.used + got.dropped, 15);
}

}  // namespace
}  // namespace gira
