#include "platform/audio/EffectMixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace gira {
namespace {

// `frames` stereo frames of one constant value.
EffectMixer::Sound constantSound(std::int16_t value, std::size_t frames) {
    return std::make_shared<const std::vector<std::int16_t>>(frames * 2, value);
}

// The next `frames` of the mix over silence.
std::vector<float> mixed(EffectMixer& mixer, std::size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    mixer.mixInto(out.data(), frames);
    return out;
}

TEST(EffectMixer, MixesEachVoiceAtItsRenderedLevelUntilItsSoundEnds) {
    EffectMixer mixer;
    mixer.setSound(SoundEffect::Hit, constantSound(1000, 6));
    mixer.setSound(SoundEffect::Miss, constantSound(-100, 3));
    mixer.play(SoundEffect::Hit);
    mixer.play(SoundEffect::Miss);
    mixer.play(SoundEffect::Hit);  // the same effect twice sounds twice
    EXPECT_EQ(mixer.sounding(), 3u);
    // Two blocks of four frames: the short sound ends inside the first, the long ones inside
    // the second, and what lies past them is left as it was.
    const std::vector<float> first = mixed(mixer, 4);
    EXPECT_FLOAT_EQ(first[0], 1900);
    EXPECT_FLOAT_EQ(first[5], 1900);  // frame 2, right
    EXPECT_FLOAT_EQ(first[6], 2000);  // frame 3: the short one is over
    EXPECT_EQ(mixer.sounding(), 2u);
    const std::vector<float> second = mixed(mixer, 4);
    EXPECT_FLOAT_EQ(second[3], 2000);  // frame 1: the last of the long ones
    EXPECT_FLOAT_EQ(second[4], 0.0f);
    EXPECT_EQ(mixer.sounding(), 0u);
    EXPECT_EQ(mixed(mixer, 4), std::vector<float>(8, 0.0f));
}

TEST(EffectMixer, WithEveryVoiceBusyTheOneFurthestThroughGivesWay) {
    EffectMixer mixer;
    mixer.setSound(SoundEffect::Miss, constantSound(1, 2));
    mixer.setSound(SoundEffect::ComboBonus, constantSound(100, 100));
    mixer.setSound(SoundEffect::Hit, constantSound(10000, 200));
    mixer.play(SoundEffect::Miss);
    mixer.play(SoundEffect::ComboBonus);
    mixed(mixer, 3);  // the first voice is free again, the second 3 frames in
    for (std::size_t i = 1; i < EffectMixer::kVoices; ++i) mixer.play(SoundEffect::ComboBonus);
    EXPECT_EQ(mixer.sounding(), EffectMixer::kVoices);
    mixed(mixer, 1);
    // The earliest bonus (4 frames in) gives way, not the first voice (1 frame in): the other
    // seven bonuses then end together after 99 frames.
    mixer.play(SoundEffect::Hit);
    EXPECT_EQ(mixer.sounding(), EffectMixer::kVoices);
    const std::vector<float> out = mixed(mixer, 99);
    EXPECT_FLOAT_EQ(out[2 * 98], 10000 + 7 * 100);
    EXPECT_EQ(mixer.sounding(), 1u);
}

TEST(EffectMixer, ANewSoundSilencesTheOldOneAndAnEffectWithoutSoundIsNotPlayed) {
    EffectMixer mixer;
    mixer.play(SoundEffect::Hit);  // nothing prepared
    EXPECT_EQ(mixer.sounding(), 0u);
    mixer.setSound(SoundEffect::Hit, constantSound(500, 50));
    mixer.setSound(SoundEffect::Miss, constantSound(7, 50));
    mixer.play(SoundEffect::Hit);
    mixer.play(SoundEffect::Miss);
    mixer.setSound(SoundEffect::Hit, constantSound(-500, 10));
    EXPECT_EQ(mixer.sounding(), 1u);
    EXPECT_FLOAT_EQ(mixed(mixer, 1)[0], 7);
    mixer.setSound(SoundEffect::Miss, std::make_shared<const std::vector<std::int16_t>>());
    mixer.play(SoundEffect::Miss);  // an empty sound (a failed decode) stays silent
    EXPECT_EQ(mixer.sounding(), 0u);
    mixer.play(SoundEffect::Hit);
    mixer.stopAll();
    EXPECT_EQ(mixer.sounding(), 0u);
}

TEST(EffectMixer, DeviceSamplesAreRoundedAndClippedAtFullScale) {
    const std::vector<float> mix = {0.4f,     0.6f,     -0.6f,     -2.5f,
                                    32767.4f, 40000.0f, -32768.0f, -40000.0f};
    std::vector<std::int16_t> out(mix.size());
    toDeviceSamples(mix.data(), out.data(), mix.size());
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 1, -1, -2, 32767, 32767, -32768, -32768}));
}

}  // namespace
}  // namespace gira

namespace gira {
namespace {

// The player's effects loudness scales every voice on top of the effects' gain; the setting's
// percent reaches it on a square curve.
TEST(EffectMixer, ThePlayersVolumeScalesTheVoices) {
    for (const int percent : {0, 50, 100}) {
        EffectMixer mixer;
        mixer.setSound(SoundEffect::Hit, constantSound(1000, 4));
        mixer.setVolume(volumeGain(percent));
        mixer.play(SoundEffect::Hit);
        const auto out = mixed(mixer, 4);
        const float want = 1000.0f * volumeGain(percent);
        for (const float v : out) EXPECT_FLOAT_EQ(v, want) << percent << " percent";
    }
    EXPECT_FLOAT_EQ(volumeGain(50), 0.25f);
    EXPECT_FLOAT_EQ(volumeGain(-5), 0.0f);
    EXPECT_FLOAT_EQ(volumeGain(140), 1.0f);
}

}  // namespace
}  // namespace gira
