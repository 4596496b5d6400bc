#include "platform/audio/SongMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace gira {
namespace {

// A song of `length` frames whose frame f sounds the value f + 1 (both channels), of which only
// the first `available` frames are there yet.
class CountingSong final : public SongSource {
  public:
    CountingSong(std::int64_t length, std::int64_t available)
        : length_(length), available_(available) {}
    std::int64_t totalFrames() const override { return length_; }
    std::int64_t read(std::int64_t from, float* out, std::int64_t frames) override {
        const std::int64_t n = std::clamp<std::int64_t>(available_ - from, 0, frames);
        for (std::int64_t i = 0; i < n; ++i) {
            out[2 * i] = out[2 * i + 1] = static_cast<float>(from + i + 1);
        }
        return n;
    }

  private:
    std::int64_t length_, available_;
};

// Three buffers of four frames: how far the song's clock moved and what the device got.
TEST(SongMixer, TheClockWaitsForMissingSamplesAndRunsOnPastTheEnd) {
    struct Case {
        const char* name;
        std::int64_t length, available;
        bool loop;
        std::int64_t handedOver;
        std::vector<std::int16_t> left;  // the left channel of the twelve frames
    };
    const Case cases[] = {
        {"all there", 20, 20, false, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Past its end a song that does not loop is silence, and its clock runs on.
        {"ends", 6, 6, false, 12, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        // Not rendered (or not arrived) yet: the clock waits where the samples stop.
        {"renders late", 20, 6, false, 6, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        {"not there at all", 20, 0, true, 0, std::vector<std::int16_t>(12, 0)},
        // A song of unknown length that has not arrived.
        {"not arrived", INT64_MAX, 0, false, 0, std::vector<std::int16_t>(12, 0)},
    };
    for (const Case& c : cases) {
        SongMixer mixer;
        mixer.play(std::make_shared<CountingSong>(c.length, c.available), c.loop);
        std::vector<std::int16_t> left;
        for (int b = 0; b < 3; ++b) {
            std::vector<std::int16_t> out(8);
            mixer.mix(millis(10) * b, out.data(), 4);
            for (int f = 0; f < 4; ++f) left.push_back(out[static_cast<std::size_t>(2 * f)]);
        }
        EXPECT_EQ(mixer.framesHandedOver(), c.handedOver) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_TRUE(mixer.position(millis(20))) << c.name;
    }
}

TEST(SongMixer, EffectsSoundOverTheSongAndANewSongStartsAFreshClock) {
    SongMixer mixer;
    mixer.effects().setSound(SoundEffect::Hit,
                             std::make_shared<const std::vector<std::int16_t>>(4, 1000));
    mixer.play(std::make_shared<CountingSong>(100, 100), false);
    std::vector<std::int16_t> out(8);
    mixer.mix(0, out.data(), 4);
    mixer.effects().play(SoundEffect::Hit);
    mixer.mix(millis(1), out.data(), 4);
    EXPECT_EQ(out[0], 1005);
    EXPECT_EQ(out[4], 7);  // the two-frame effect is over
    mixer.play(nullptr, false);
    EXPECT_EQ(mixer.framesHandedOver(), 0);
    EXPECT_FALSE(mixer.position(millis(2)));
}

}  // namespace
}  // namespace gira
