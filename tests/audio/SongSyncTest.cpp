#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/SongClock.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "platform/audio/PlaybackClock.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {
namespace {

// A sound card as the game sees it: it plays at its own, slightly wrong rate, and asks for a
// buffer whenever one buffer is left in its queue; the audio thread answers a little late.
struct DeviceCase {
    const char* name;
    double rateError;  // +0.005: the card plays 0.5 % fast
    int bufferFrames;
    TimeUs jitter;      // callbacks come up to this late
    TimeUs loopPeriod;  // how often the game loop looks at the clock
    TimeUs heardDelay;  // the player's audio offset: the sound reaches the ears this much later
};

class SimulatedDevice {
  public:
    SimulatedDevice(const DeviceCase& c, TimeUs start)
        : case_(c), start_(start), rate_(kSampleRate * (1 + c.rateError) / kMicrosPerSecond) {}

    // Frames of the song heard at host time `host`.
    std::int64_t heard(TimeUs host) const {
        return host <= start_ ? 0 : static_cast<std::int64_t>((host - start_) * rate_);
    }
    // Host time of callback k (before jitter): when the queue is down to one buffer.
    TimeUs callbackTime(std::int64_t k) const {
        return start_ + static_cast<TimeUs>((k - 1) * case_.bufferFrames / rate_);
    }
    // Delivers every callback due by `host`.
    void runUntil(TimeUs host, PlaybackClock& clock) {
        while (callbackTime(next_) + jitter(next_) <= host) {
            clock.onCallback(callbackTime(next_) + jitter(next_), next_ * case_.bufferFrames,
                             case_.bufferFrames);
            ++next_;
        }
    }

  private:
    // How late callback k comes: a fixed pseudo-random share of the case's jitter.
    TimeUs jitter(std::int64_t k) const {
        if (case_.jitter == 0) return 0;
        std::uint64_t x = static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return static_cast<TimeUs>(x % static_cast<std::uint64_t>(case_.jitter));
    }
    DeviceCase case_;
    TimeUs start_;
    double rate_;  // frames per microsecond
    std::int64_t next_ = 0;
};

class SongSync : public ::testing::TestWithParam<DeviceCase> {};

// Over the whole of the longest level, every stage tick is dispatched within one tick of the
// moment the song is heard at that tick's time: by the player, so a heard delay moves every tick
// later by exactly that delay.
TEST_P(SongSync, EveryTickIsWithinOneTickOfTheHeardSong) {
    const DeviceCase& c = GetParam();
    const LevelInfo& level = levelTable()[3];  // "lvl2_2", the longest
    const std::int64_t lastTick = tickOfFrame(level.resultsFrame);
    const TimeUs start = 5'000'000;
    SimulatedDevice device(c, start);
    PlaybackClock playback(kSampleRate, c.bufferFrames);
    SongClock clock;
    clock.setHeardDelay(c.heardDelay);
    clock.start(start);

    std::int64_t next = 0;
    TimeUs worst = 0, previousStage = 0;
    std::uint64_t seed = 99;
    for (TimeUs host = start; next <= lastTick;) {
        device.runUntil(host, playback);
        clock.update(host, playback.position(host));
        const TimeUs stage = clock.stageTime(host);
        ASSERT_GE(stage, previousStage) << "stage time went back at host " << host;
        previousStage = stage;
        while (next <= lastTick && stage >= tickTime(next)) {
            const TimeUs heardSong = timeOfFrame(device.heard(host - c.heardDelay));
            const TimeUs error = heardSong - tickTime(next);
            // Met early, the song's first moments are already heard when it starts: the ticks
            // before them run at once.
            if (tickTime(next) < -c.heardDelay) {
                ++next;
                continue;
            }
            worst = std::max(worst, std::abs(error));
            ASSERT_LE(std::abs(error), tickTime(1))
                << "tick " << next << " dispatched with the song at " << heardSong;
            ++next;
        }
        // The loop sleeps until the next tick is due or its own period is over, a bit late.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const TimeUs wake = std::min(clock.dueTime(next), host + c.loopPeriod);
        host = std::max(wake, host + 1) + static_cast<TimeUs>((seed >> 33) % 2000);
    }
    EXPECT_EQ(next, lastTick + 1);
    RecordProperty("worst_us", static_cast<int>(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SongSync,
    ::testing::Values(DeviceCase{"exact", 0.0, 1024, 0, millis(16), 0},
                      DeviceCase{"fastCardJitter", 0.005, 1024, millis(8), millis(16), 0},
                      DeviceCase{"slowCardJitter", -0.005, 1024, millis(8), millis(16), 0},
                      DeviceCase{"bigBuffer", 0.002, 4096, millis(12), millis(16), 0},
                      DeviceCase{"smallBufferBusyLoop", -0.002, 256, millis(3), millis(1), 0},
                      // Wireless headphones; a small delay the clock slews into; a display slower
                      // than the speakers (the sound is to be met early).
                      DeviceCase{"headphones", 0.002, 1024, millis(8), millis(16), millis(220)},
                      DeviceCase{"smallDelay", 0.0, 1024, millis(4), millis(16), millis(40)},
                      DeviceCase{"slowDisplay", -0.002, 1024, millis(8), millis(16), millis(-60)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SongClock, WithoutAudioItFollowsTheHostClock) {
    SongClock clock;
    clock.start(1000);
    clock.update(501000, std::nullopt);
    EXPECT_EQ(clock.stageTime(501000), 500000);
    EXPECT_EQ(clock.dueTime(24), 1001000);
}

TEST(SongClock, AHeardDelayKeepsTheStageExactlyThatFarBehindTheSong) {
    for (const TimeUs delay : {millis(0), millis(40), millis(250), millis(-30)}) {
        SongClock clock;
        clock.setHeardDelay(delay);
        clock.start(0);
        for (TimeUs host = 10000; host <= 3'000'000; host += 10000) clock.update(host, host);
        EXPECT_EQ(clock.stageTime(3'000'000), 3'000'000 - delay) << delay;
        // Nothing of the stage is due before its start is heard.
        SongClock fresh;
        fresh.setHeardDelay(delay);
        fresh.start(0);
        EXPECT_EQ(fresh.stageTime(0), std::max<TimeUs>(-delay, 0)) << delay;
        EXPECT_EQ(fresh.dueTime(1), std::max(tickTime(1) + delay, TimeUs(0))) << delay;
    }
}

TEST(SongClock, SlewsGentlyAndNeverGoesBack) {
    SongClock clock;
    clock.start(0);
    // The song is heard 30 ms behind the host clock: the stage slows down to meet it, never
    // stepping back.
    TimeUs previous = 0;
    for (TimeUs host = 10000; host <= 2'000'000; host += 10000) {
        clock.update(host, host - millis(30));
        const TimeUs stage = clock.stageTime(host);
        EXPECT_GE(stage, previous);
        EXPECT_LE(stage - previous, 10000);
        previous = stage;
    }
    EXPECT_NEAR(static_cast<double>(clock.stageTime(2'000'000)), 2'000'000 - 30000, 1000);
}

TEST(SongClock, AFarBehindSongHoldsTheStageAndAFarAheadOneJumpsIt) {
    SongClock clock;
    clock.start(0);
    clock.update(1'000'000, 1'000'000);
    clock.update(1'010'000, 500'000);  // the device restarted: hold until the song is back
    EXPECT_EQ(clock.stageTime(1'010'000), 1'000'000);
    EXPECT_EQ(clock.stageTime(1'300'000), 1'000'000);
    EXPECT_EQ(clock.dueTime(24), clock.dueTime(0));  // already reached: due at once
    clock.update(1'600'000, 1'100'000);
    EXPECT_EQ(clock.stageTime(1'600'000), 1'100'000);
    clock.update(1'610'000, 1'900'000);  // far ahead: jump
    EXPECT_EQ(clock.stageTime(1'610'000), 1'900'000);
}

TEST(SongClock, AStallOfTheWholeProcessDoesNotPushTheStageAheadOfTheSong) {
    SongClock clock;
    clock.start(0);
    for (TimeUs host = 10000; host <= 1'000'000; host += 10000) {
        clock.update(host, host);
        EXPECT_EQ(clock.stageTime(host), host);
    }
    // Nothing ran for half a second, the audio thread neither: the song is where it was.
    clock.update(1'500'000, 1'000'000);
    EXPECT_EQ(clock.stageTime(1'500'000), 1'000'000);
    clock.update(1'510'000, 1'010'000);
    EXPECT_EQ(clock.stageTime(1'510'000), 1'010'000);
    // Between readings the host clock carries it on, and what it gave is never given back.
    EXPECT_EQ(clock.stageTime(1'520'000), 1'020'000);
    clock.update(1'520'000, 1'000'000);
    EXPECT_EQ(clock.stageTime(1'520'000), 1'020'000);
}

TEST(PlaybackClock, IsAbsentBeforeTheFirstCallbackAndNeverAheadOfWhatWasHandedOver) {
    PlaybackClock clock(kSampleRate, 1024);
    EXPECT_FALSE(clock.position(0));
    clock.onCallback(0, 0, 1024);
    EXPECT_EQ(clock.position(0), 0);
    // No more callbacks: the position stops at what the device holds.
    EXPECT_EQ(clock.position(10'000'000), 0);
    clock.onCallback(23220, 1024, 1024);
    EXPECT_EQ(*clock.position(10'000'000), timeOfFrame(1024));
}

// A writer without a queue hears each buffer from its callback on: after one callback 10 ms late
// everything is 10 ms later, and its clock says so at once. A sound card's clock takes the late
// callback for jitter and keeps to its steady line.
TEST(PlaybackClock, AnUnqueuedDeviceFollowsItsNewestCallbackAQueuedOneItsLine) {
    constexpr std::int64_t kBuffer = 1024;
    const TimeUs period = timeOfFrame(kBuffer);
    struct Case {
        PlaybackClock::Device device;
        TimeUs lateBy;  // how far the position at the late callback lies behind the steady line
        TimeUs tolerance;
    };
    for (const Case& c : {Case{PlaybackClock::Device::Unqueued, millis(10), 50},
                          Case{PlaybackClock::Device::Queued, 0, millis(1)}}) {
        PlaybackClock clock(kSampleRate, 0, c.device);
        TimeUs host = 0;
        for (std::int64_t k = 0; k < 40; ++k, host += period)
            clock.onCallback(host, k * kBuffer, kBuffer);
        host += millis(10);  // this callback comes 10 ms late
        clock.onCallback(host, 40 * kBuffer, kBuffer);
        const TimeUs steady = timeOfFrame(40 * kBuffer) + millis(10);  // where the line would be
        EXPECT_NEAR(static_cast<double>(*clock.position(host)),
                    static_cast<double>(steady - c.lateBy), static_cast<double>(c.tolerance))
            << (c.device == PlaybackClock::Device::Queued ? "queued" : "unqueued");
    }
}

}  // namespace
}  // namespace gira
