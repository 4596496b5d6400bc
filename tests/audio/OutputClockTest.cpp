#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/audio/OutputClock.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {
namespace {

constexpr std::int64_t kBuffer = 1024;

// A page's audio output as the clock sees it: its own clock runs `lead` ahead of the host's; its
// buffer slot j plays from start + j buffers on it, and the callback filling it comes on the
// host's main thread two buffers before that, up to `callbackLate` late, stating the slot's
// playing time late by as much (as a browser does, from its clock when it gets to the buffer).
// With `slipEvery`, every such slot is played as silence without a callback (the page was too
// busy), and the song goes on one buffer later. The first `waitingBuffers` callbacks have no song
// samples yet. Each reading of the output's timestamp is off by up to `stampJitter` either way.
struct OutputCase {
    const char* name;
    TimeUs lead;
    TimeUs callbackLate;
    TimeUs stampJitter;
    TimeUs readEvery;  // how often the game reads the position
    int waitingBuffers;
    int slipEvery;
    TimeUs within;      // how near the heard song the position stays after the first seconds
    double rateSpread;  // how far its pace may stray from the host's between two readings
};

std::uint64_t mix(std::uint64_t x) {
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
}

// Uniform in [-range, range], fixed by `k`.
TimeUs spread(std::uint64_t k, TimeUs range) {
    if (range == 0) return 0;
    return static_cast<TimeUs>(mix(k) % static_cast<std::uint64_t>(2 * range + 1)) - range;
}

class OutputClockFollows : public ::testing::TestWithParam<OutputCase> {};

// Over half a minute of song: after the first four seconds (a level's intro) the position stays
// near what is heard, never goes back, and moves with the host's clock, reading by reading,
// whenever the callbacks come (no steps at callbacks).
TEST_P(OutputClockFollows, TheHeardSongSmoothlyWhateverTheCallbacksDo) {
    const OutputCase& c = GetParam();
    const TimeUs start = 2'000'000;  // output time of slot 0's first frame
    auto slotAt = [&](std::int64_t j) { return start + timeOfFrame(j * kBuffer); };
    auto silent = [&](std::int64_t j) {
        return c.slipEvery > 0 && j % c.slipEvery == c.slipEvery - 1;
    };
    auto late = [&](std::int64_t j) {
        return static_cast<TimeUs>(mix(static_cast<std::uint64_t>(j) + 7) %
                                   static_cast<std::uint64_t>(c.callbackLate + 1));
    };
    auto callbackHost = [&](std::int64_t j) {
        return slotAt(j) - timeOfFrame(2 * kBuffer) - c.lead + late(j);
    };
    // What is heard at host time `host`, in µs of song, from the slots as they were played.
    std::vector<TimeUs> songAtSlot;  // song time at each slot's start, -1 for a silent one
    auto heardAt = [&](TimeUs host) -> TimeUs {
        const TimeUs output = host + c.lead;
        for (std::int64_t j = static_cast<std::int64_t>(songAtSlot.size()) - 1; j >= 0; --j) {
            if (slotAt(j) > output) continue;
            if (songAtSlot[static_cast<std::size_t>(j)] < 0) {
                // silence: what the slot before it ended with
                for (std::int64_t i = j - 1; i >= 0; --i) {
                    if (songAtSlot[static_cast<std::size_t>(i)] >= 0) {
                        return songAtSlot[static_cast<std::size_t>(i)] + timeOfFrame(kBuffer);
                    }
                }
                return 0;
            }
            return songAtSlot[static_cast<std::size_t>(j)] + (output - slotAt(j));
        }
        return 0;
    };
    OutputClock clock(kSampleRate);
    std::int64_t next = 0, songFrame = 0, callbacks = 0;
    std::optional<TimeUs> previous;
    TimeUs previousHost = 0, worst = 0;
    std::uint64_t reading = 0;
    for (TimeUs host = start - c.lead; host < start + 30'000'000;
         host += c.readEvery + static_cast<TimeUs>(mix(reading) % 3000)) {
        while (callbackHost(next) <= host) {
            if (silent(next)) {
                songAtSlot.push_back(-1);
            } else {
                const std::int64_t advance = callbacks++ < c.waitingBuffers ? 0 : kBuffer;
                // (a buffer without samples plays the song's start: heard as its time 0)
                songAtSlot.push_back(advance > 0 ? timeOfFrame(songFrame) : -timeOfFrame(kBuffer));
                clock.onCallback(slotAt(next) + late(next), songFrame, advance, callbackHost(next));
                songFrame += advance;
            }
            ++next;
        }
        clock.onOutputStamp(host + c.lead + spread(++reading, c.stampJitter), host);
        const std::optional<TimeUs> at = clock.position(host);
        ASSERT_TRUE(at.has_value());
        const TimeUs heard = std::max<TimeUs>(heardAt(host), 0);
        if (previous) {
            ASSERT_GE(*at, *previous) << "back at host " << host;
            const auto elapsed = static_cast<double>(host - previousHost);
            if (host - start > 4'000'000 && heard > 0 && *previous > 0) {
                ASSERT_NEAR(static_cast<double>(*at - *previous), elapsed,
                            250.0 + c.rateSpread * elapsed)
                    << "a step at host " << host;
            }
        }
        if (host - start > 4'000'000) {
            worst = std::max(worst, std::abs(*at - heard));
            ASSERT_LE(std::abs(*at - heard), c.within) << "at host " << host;
        }
        previous = at;
        previousHost = host;
    }
    RecordProperty("worst_us", static_cast<int>(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputClockFollows,
    ::testing::Values(OutputCase{"exact", millis(120), 0, 0, millis(16), 0, 0, millis(1), 0},
                      OutputCase{"jitteryStamps", millis(40), 0, millis(4), millis(16), 0, 0,
                                 millis(1), 0},
                      // A busy page: callbacks up to 20 ms late (their buffers still in time), a
                      // reading every 50 ms; the start taken from them (a low share of their
                      // lateness left in) moves by a ms or so, gradually.
                      OutputCase{"busyPage", millis(80), millis(20), millis(4), millis(50), 0, 0,
                                 millis(5), 0.01},
                      // The song's file still on its way for the first second of buffers.
                      OutputCase{"songArrivesLate", millis(60), millis(10), millis(2), millis(16),
                                 43, 0, millis(3), 0.01},
                      // A page slowed four times: one buffer in 22 played as silence, the song
                      // slipping behind the output by 4.5 %; the position follows it gradually, at
                      // a steady pace, within a fifth of a second.
                      OutputCase{"slippingSong", millis(80), millis(20), millis(4), millis(50), 0,
                                 22, millis(200), 0.1}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST(OutputClock, IsAbsentUntilACallbackAndAStampAndWaitsAtZeroForTheSongsSamples) {
    OutputClock clock(kSampleRate);
    EXPECT_FALSE(clock.position(0));
    clock.onOutputStamp(500'000, 0);
    EXPECT_FALSE(clock.position(0)) << "no callback yet";
    clock.onCallback(500'000, 0, 0, 0);  // the song's samples are not there yet
    EXPECT_EQ(clock.position(100'000), 0);
    clock.onCallback(600'000, 0, kBuffer, 100'000);
    EXPECT_EQ(clock.position(100'000), 0);
    EXPECT_EQ(clock.position(110'000), 10'000);
    // A new song starts from nothing.
    clock.reset();
    EXPECT_FALSE(clock.position(10'000'000));
}

// The output restarted (a page brought back, another device): a stamp far from the smoothed one
// is taken at once; the song's frames then play later, and the position holds rather than going
// back.
TEST(OutputClock, TakesAFarStampAtOnceAndNeverGoesBack) {
    OutputClock clock(kSampleRate);
    clock.onOutputStamp(1'000'000, 0);
    clock.onCallback(1'000'000, 0, 100 * kBuffer, 0);
    ASSERT_EQ(clock.position(400'000), 400'000);
    clock.onOutputStamp(1'000'000 + 400'000 - millis(200), 400'000);  // 200 ms lost
    EXPECT_EQ(clock.position(400'000), 400'000) << "held, not back";
    EXPECT_EQ(clock.position(800'000), 600'000);
    // A stamp near the smoothed one, 10 ms after the last, moves it by that share of a second
    // of the gap.
    clock.onOutputStamp(1'000'000 + 410'000 - millis(200) + millis(20), 410'000);
    EXPECT_EQ(*clock.position(810'000), 610'000 + millis(20) / 100);
}

}  // namespace
}  // namespace gira
