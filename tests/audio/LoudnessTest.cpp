#include "platform/audio/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace gira {
namespace {

// The standard states its filter for 48 kHz by these coefficients.
TEST(Loudness, TheKWeightingAt48kHzIsTheStandardsFilter) {
    const auto k = kWeighting(48000);
    const Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                       0.73248077421585};
    const Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    for (const auto& [got, want] : {std::pair{k[0], shelf}, std::pair{k[1], highPass}}) {
        EXPECT_NEAR(got.b0, want.b0, 1e-8);
        EXPECT_NEAR(got.b1, want.b1, 1e-8);
        EXPECT_NEAR(got.b2, want.b2, 1e-8);
        EXPECT_NEAR(got.a1, want.a1, 1e-8);
        EXPECT_NEAR(got.a2, want.a2, 1e-8);
    }
}

// Stereo 16-bit sine pieces: (seconds, frequency, amplitude in dBFS, left on, right on).
struct Tone {
    double seconds, hz, dbfs;
    bool left = true, right = true;
};
std::vector<std::int16_t> tones(double rate, const std::vector<Tone>& parts) {
    std::vector<std::int16_t> pcm;
    for (const Tone& t : parts) {
        const double amplitude = std::pow(10.0, t.dbfs / 20.0) * 32767.0;
        const auto frames = static_cast<std::size_t>(t.seconds * rate);
        for (std::size_t i = 0; i < frames; ++i) {
            const double v = amplitude * std::sin(2 * std::numbers::pi * t.hz * i / rate);
            const auto s = static_cast<std::int16_t>(std::lrint(v));
            pcm.push_back(t.left ? s : std::int16_t{0});
            pcm.push_back(t.right ? s : std::int16_t{0});
        }
    }
    return pcm;
}

TEST(Loudness, IntegratedLoudnessOfTonesAndItsGates) {
    struct Case {
        const char* name;
        double rate;
        std::vector<Tone> parts;
        double lufs;
    };
    const Case cases[] = {
        // A full-scale 997 Hz sine in one channel reads -3.01 LUFS by the standard's definition.
        {"one channel, full scale", 48000, {{10, 997, 0, true, false}}, -3.01},
        {"both channels at -20 dBFS", 48000, {{10, 997, -20}}, -20.0},
        {"both channels at -20 dBFS, 44.1 kHz", 44100, {{10, 997, -20}}, -20.0},
        // The relative gate leaves out what lies 10 LU under the rest: the quiet half does not
        // pull the figure down.
        {"loud then 20 dB quieter", 44100, {{20, 997, -20}, {20, 997, -40}}, -20.0},
        // Only 6 dB quieter: both halves count.
        {"loud then 6 dB quieter",
         44100,
         {{20, 997, -20}, {20, 997, -26}},
         -0.691 +
             10 * std::log10((std::pow(10, (-20 + 0.691) / 10) + std::pow(10, (-26 + 0.691) / 10)) /
                             2)},
        // Silence around a tone is under the absolute gate; the six 400 ms blocks that reach
        // into the tone by 3/4, 2/4 and 1/4 at its two edges count (100 steps of tone in 103
        // blocks' worth).
        {"silence around a tone",
         44100,
         {{5, 997, -120}, {10, 997, -23}, {5, 997, -120}},
         -23.0 + 10 * std::log10(100.0 / 103.0)},
        // The high-pass: a 20 Hz tone weighs far less than one at 1 kHz.
        {"20 Hz at -20 dBFS", 44100, {{10, 20, -20}}, -34.1},
    };
    for (const Case& c : cases) {
        LoudnessMeter meter(c.rate);
        meter.measure(tones(c.rate, c.parts));
        const auto lufs = meter.integrated();
        ASSERT_TRUE(lufs) << c.name;
        EXPECT_NEAR(*lufs, c.lufs, c.lufs < -30 ? 1.0 : 0.1) << c.name;
    }
}

TEST(Loudness, SilenceHasNoLoudnessAndWindowsFollowThePiece) {
    LoudnessMeter silent(44100);
    silent.measure(std::vector<std::int16_t>(44100 * 2 * 3, 0));
    EXPECT_FALSE(silent.integrated());
    EXPECT_FALSE(silent.window(3.0, 3.0));

    // 3 s quiet, 3 s loud: the short-term window reads each, the momentary one the edge.
    LoudnessMeter meter(44100);
    meter.measure(tones(44100, {{3, 997, -30}, {3, 997, -10}}));
    EXPECT_NEAR(*meter.window(3.0, 3.0), -30.0, 0.1);
    EXPECT_NEAR(*meter.window(6.0, 3.0), -10.0, 0.1);
    EXPECT_NEAR(*meter.maxShortTerm(), -10.0, 0.1);
    EXPECT_NEAR(*meter.window(3.2, 0.4), -13.0, 0.2);  // half of each
    EXPECT_NEAR(meter.peakDbfs(), -10.0, 0.05);
}

}  // namespace
}  // namespace gira
