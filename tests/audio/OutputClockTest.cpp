#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/audio/OutputClock.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {
namespace {

constexpr std::int64_t kBuffer = 1024;

// A page's audio output as the clock sees it: its own clock runs `lead` ahead of the host's; buffer
// k plays from start + k buffers on it, and its callback comes on the host's main thread two
// buffers before that, up to `callbackLate` late (a busy page, though in time for its buffer). Each reading of the output's
// timestamp is off by up to `stampJitter` either way.
struct OutputCase {
    const char* name;
    TimeUs lead;
    TimeUs callbackLate;
    TimeUs stampJitter;
    TimeUs readEvery;  // how often the game reads the position
    int waitingBuffers;  // callbacks before the song's samples are there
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

// Over half a minute of song: after the first second the position is within 1 ms of what is
// heard, never goes back, and moves with the host's clock, pass by pass, whenever the callbacks
// come (no steps at callbacks).
TEST_P(OutputClockFollows, TheHeardSongSmoothlyWhateverTheCallbacksDo) {
    const OutputCase& c = GetParam();
    const TimeUs period = timeOfFrame(kBuffer);
    const TimeUs start = 2'000'000;  // output time of buffer 0's first frame
    OutputClock clock(kSampleRate);
    std::int64_t next = 0, songFrame = 0;
    auto callbackHost = [&](std::int64_t k) {
        return start + timeOfFrame(k * kBuffer) - 2 * period - c.lead +
               static_cast<TimeUs>(mix(static_cast<std::uint64_t>(k) + 7) %
                                   static_cast<std::uint64_t>(c.callbackLate + 1));
    };
    // The song's first frame plays with the first buffer that has it.
    const TimeUs songStart = start + timeOfFrame(c.waitingBuffers * kBuffer);
    std::optional<TimeUs> previous;
    TimeUs previousHost = 0, worst = 0;
    std::uint64_t reading = 0;
    for (TimeUs host = start - c.lead; host < start + 30'000'000;
         host += c.readEvery + static_cast<TimeUs>(mix(reading) % 3000)) {
        while (callbackHost(next) <= host) {
            const std::int64_t advance = next < c.waitingBuffers ? 0 : kBuffer;
            clock.onCallback(start + timeOfFrame(next * kBuffer), songFrame, advance);
            songFrame += advance;
            ++next;
        }
        clock.onOutputStamp(host + c.lead + spread(++reading, c.stampJitter), host);
        const std::optional<TimeUs> at = clock.position(host);
        ASSERT_TRUE(at.has_value());
        const TimeUs heard = std::max<TimeUs>(host + c.lead - songStart, 0);
        if (previous) {
            ASSERT_GE(*at, *previous) << "back at host " << host;
            if (host - start > 1'000'000 && heard > 0 && *previous > 0) {
                // (the smoothing moves a reading by a small share of a stamp's jitter at most)
                ASSERT_NEAR(static_cast<double>(*at - *previous),
                            static_cast<double>(host - previousHost), 250.0)
                    << "a step at host " << host;
            }
        }
        if (host - start > 1'000'000) {
            worst = std::max(worst, std::abs(*at - heard));
            ASSERT_LE(std::abs(*at - heard), millis(1)) << "at host " << host;
        }
        previous = at;
        previousHost = host;
    }
    RecordProperty("worst_us", static_cast<int>(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputClockFollows,
    ::testing::Values(OutputCase{"exact", millis(120), 0, 0, millis(16), 0},
                      OutputCase{"jitteryStamps", millis(40), 0, millis(4), millis(16), 0},
                      // A page slowed four times: callbacks up to 40 ms late (their buffers still
                      // in time), a pass every 50 ms.
                      OutputCase{"busyPage", millis(80), millis(40), millis(4), millis(50), 0},
                      // The song's file still on its way for the first second of buffers.
                      OutputCase{"songArrivesLate", millis(60), millis(20), millis(2), millis(16),
                                 43}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST(OutputClock, IsAbsentUntilACallbackAndAStampAndNeverPastWhatWasHandedOver) {
    OutputClock clock(kSampleRate);
    EXPECT_FALSE(clock.position(0));
    clock.onOutputStamp(500'000, 0);
    EXPECT_FALSE(clock.position(0)) << "no callback yet";
    clock.onCallback(500'000, 0, kBuffer);
    EXPECT_EQ(clock.position(0), 0);
    EXPECT_EQ(clock.position(10'000), 10'000);
    // No more callbacks: the position stops at what was handed over.
    EXPECT_NEAR(static_cast<double>(*clock.position(10'000'000)),
                static_cast<double>(timeOfFrame(kBuffer)), 1.0);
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
    clock.onCallback(1'000'000, 0, 100 * kBuffer);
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
