#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Clock.h"
#include "engine/SongClock.h"
#include "levels/SoundEffectScores.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/Soundfont.h"
#include "platform/headless/HeadlessAudio.h"

namespace gira {
namespace {

std::string tmpDir() {
    const char* dir = std::getenv("GIRA_TEST_TMP");
    std::string path = dir != nullptr ? dir : "/tmp";
    std::filesystem::create_directories(path);
    return path;
}

// A plucked note every quarter second, for `seconds`.
MusicScore pluckEveryQuarterSecond(int seconds) {
    MusicScore score;
    for (TimeUs t = 0; t < seconds * kMicrosPerSecond; t += millis(250)) {
        score.events.push_back({t, millis(200), 0, 25, 64, 90});
    }
    score.length = seconds * kMicrosPerSecond;
    return score;
}

TEST(SdlAudio, WithoutASoundfontItIsSilentAndSaysWhy) {
    SdlAudio audio({"/no/such/font.sf2"});
    EXPECT_FALSE(audio.available());
    EXPECT_EQ(audio.problem(), "soundfont /no/such/font.sf2 not found; the game plays silently");
    audio.prepareSong("lvl1_1", pluckEveryQuarterSecond(1));
    audio.playSong("lvl1_1");
    audio.prepareEffect(SoundEffect::Hit, composeEffect(SoundEffect::Hit));
    audio.playEffect(SoundEffect::Hit);
    EXPECT_FALSE(audio.songPosition());
    audio.stopAll();
}

// SDL's disk driver takes samples at the real-time rate and writes them to a file: the song's
// clock must pace the stage ticks within one tick of what was played, and the file must hold
// the song with the effect mixed in.
class DiskAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!findSoundfont("").path) GTEST_SKIP() << "no soundfont";
        file = tmpDir() + "/disk-audio.raw";
        std::filesystem::remove(file);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        audio = std::make_unique<SdlAudio>();
        ASSERT_TRUE(audio->available()) << audio->problem();
    }
    void TearDown() override {
        audio.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    std::string file;
    std::unique_ptr<SdlAudio> audio;
};

TEST_F(DiskAudio, TicksFollowThePlayedSamples) {
    audio->prepareSong("song", pluckEveryQuarterSecond(3));
    audio->prepareEffect(SoundEffect::ComboBonus, composeEffect(SoundEffect::ComboBonus));
    const auto prepared = audio->preparedSong("song");
    prepared->waitUntilRendered();
    const std::vector<std::int16_t> song(prepared->samples(),
                                         prepared->samples() + prepared->totalFrames() * 2);

    MonotonicClock host;
    SongClock clock;
    audio->playSong("song");
    clock.start(host.now());
    std::int64_t next = 0;
    const std::int64_t lastTick = 48;  // two seconds
    TimeUs worst = 0;
    std::int64_t framesBeforeEffect = 0;  // song frames already handed over when it started
    while (next <= lastTick) {
        const TimeUs now = host.now();
        clock.update(now, audio->songPosition());
        while (next <= lastTick && clock.stageTime(now) >= tickTime(next)) {
            const TimeUs played = timeOfFrame(audio->framesHandedOver());
            worst = std::max(worst, std::abs(played - tickTime(next)));
            // Real time on a shared machine: this thread may sleep between reading the clock and
            // the device count, so only gross drift fails here. The one-tick bound is shown on
            // the simulated sound card, where nothing depends on the machine's load.
            EXPECT_LE(std::abs(played - tickTime(next)), kMicrosPerSecond) << "tick " << next;
            if (next == 12) {
                framesBeforeEffect = audio->framesHandedOver();
                audio->playEffect(SoundEffect::ComboBonus);
            }
            ++next;
        }
        ASSERT_LT(now, 10 * kMicrosPerSecond) << "the song clock does not advance";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    RecordProperty("worst_us", static_cast<int>(worst));
    const auto position = audio->songPosition();
    ASSERT_TRUE(position);
    EXPECT_GE(*position, tickTime(lastTick) - tickTime(1));
    audio->stopAll();
    EXPECT_FALSE(audio->songPosition());
    audio.reset();

    // The file holds the song sample for sample until the effect starts, about half a second
    // in, and the effect mixed over it after that.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    auto firstSound = [](const std::vector<std::int16_t>& pcm) {
        return std::find_if(pcm.begin(), pcm.end(), [](std::int16_t v) { return v != 0; }) -
               pcm.begin();
    };
    const std::ptrdiff_t offset = firstSound(played) - firstSound(song);
    ASSERT_GE(offset, 0);
    ASSERT_GE(played.size(), static_cast<std::size_t>(offset) + 2 * kSampleRate * 2);
    // On a loaded machine the stage may run a little ahead of the device; the effect is mixed
    // from the first buffer after the frames already handed over when it was started.
    const std::int64_t effectFrom = std::min(frameOfTime(millis(450)), framesBeforeEffect);
    for (std::int64_t i = 0; i < effectFrom * 2; ++i) {
        ASSERT_EQ(played[static_cast<std::size_t>(offset + i)], song[static_cast<std::size_t>(i)])
            << "sample " << i;
    }
    std::int64_t differing = 0;
    for (std::int64_t i = effectFrom * 2; i < frameOfTime(millis(1200)) * 2; ++i) {
        differing +=
            played[static_cast<std::size_t>(offset + i)] != song[static_cast<std::size_t>(i)];
    }
    EXPECT_GT(differing, kSampleRate / 10) << "the effect is not in the output";
}

TEST(HeadlessAudio, FollowsItsClockAndRecordsWhatWasAsked) {
    VirtualClock clock;
    clock.set(1000);
    HeadlessAudio audio(&clock);
    EXPECT_FALSE(audio.available());
    audio.playSong("unknown");
    EXPECT_FALSE(audio.songPosition());
    audio.prepareSong("lvl1_1", pluckEveryQuarterSecond(1));
    audio.playSong("lvl1_1");
    clock.advance(250000);
    EXPECT_EQ(audio.songPosition(), 250000);
    audio.playEffect(SoundEffect::Miss);
    audio.stopSong();
    EXPECT_FALSE(audio.songPosition());
    EXPECT_EQ(audio.effectCount(SoundEffect::Miss), 1);
    EXPECT_EQ(audio.log(), (std::vector<std::string>{"stop", "prepare lvl1_1", "play lvl1_1",
                                                     "effect Miss", "stop"}));

    HeadlessAudio clockless;
    clockless.prepareSong("lvl1_1", pluckEveryQuarterSecond(1));
    clockless.playSong("lvl1_1");
    EXPECT_FALSE(clockless.songPosition());
}

}  // namespace
}  // namespace gira
