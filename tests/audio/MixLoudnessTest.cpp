// The mix as rendered: every level's song and the menus' theme at one integrated loudness, and
// the hit, miss and wrong-tap effects standing out over the song at every note, none clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "levels/ChartFile.h"
#include "levels/LevelInfo.h"
#include "levels/MenuTheme.h"
#include "levels/SongComposer.h"
#include "levels/SoundEffectScores.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"
#include "support/SourceChartFiles.h"

namespace gira {
namespace {

// The pieces' trims were measured with the soundfont tools/install-deps.sh installs; another
// soundfont balances its instruments differently.
class MixLoudness : public ::testing::Test {
  protected:
    void SetUp() override {
        const SoundfontChoice font = findSoundfont("");
        if (!font.path) GTEST_SKIP() << font.problem;
        std::error_code ec;
        const auto real = std::filesystem::canonical(*font.path, ec).filename().string();
        if (real != "TimGM6mb.sf2") GTEST_SKIP() << "the trims are measured with TimGM6mb.sf2";
        std::string problem;
        song = SynthRenderer::open(*font.path, problem);
        dry = SynthRenderer::open(*font.path, problem, SynthRenderer::Reverb::Off);
        ASSERT_TRUE(song && dry) << problem;
    }
    // A level's song on its chart, rendered once for the tests of this file.
    const std::vector<std::int16_t>& levelSong(const LevelInfo& level) {
        static std::map<int, std::vector<std::int16_t>> rendered;
        auto& pcm = rendered[level.number];
        if (pcm.empty()) pcm = song->renderAll(composeSong(level, chartOf(level)).score);
        return pcm;
    }
    static NoteChart chartOf(const LevelInfo& level) {
        return loadChart(testing::SourceChartFiles{}, level).chart;
    }
    std::unique_ptr<SynthRenderer> song, dry;
};

constexpr double kTargetLufs = -23.0;

// Every level's song on its chart and the menus' theme (one pass of its loop), as the game
// renders them.
TEST_F(MixLoudness, EverySongAndTheThemeShareOneLoudnessWithHeadroom) {
    struct Piece {
        std::string name;
        const std::vector<std::int16_t>* pcm;
    };
    std::vector<Piece> pieces;
    for (const LevelInfo& level : levelTable()) {
        pieces.push_back({std::string(level.key), &levelSong(level)});
    }
    const std::vector<std::int16_t> theme = song->renderAll(composeMenuTheme());
    pieces.push_back({"menu theme", &theme});
    for (const Piece& piece : pieces) {
        LoudnessMeter meter(kSampleRate);
        meter.measure(*piece.pcm);
        const auto lufs = meter.integrated();
        ASSERT_TRUE(lufs) << piece.name << " is silent";
        std::printf("%-10s %6.2f LUFS integrated, %6.2f short-term at most, peak %6.2f dBFS\n",
                    piece.name.c_str(), *lufs, meter.maxShortTerm().value_or(-99),
                    meter.peakDbfs());
        EXPECT_NEAR(*lufs, kTargetLufs, 1.0) << piece.name;
        EXPECT_LT(meter.peakDbfs(), -1.0) << piece.name;
    }
}

// The hit, the wrong tap and the miss as the mixer plays them: 6 dB and more above the song's
// short-term loudness at every note of every level (the effects sound at the notes' moments),
// and the song with the effect over it never reaches full scale there.
TEST_F(MixLoudness, EffectsStandOutOverTheSongAtEveryNoteAndNothingClips) {
    struct Effect {
        SoundEffect which;
        std::vector<float> pcm;  // as mixed
        double momentary;
    };
    std::vector<Effect> effects;
    for (const SoundEffect which : {SoundEffect::Hit, SoundEffect::WrongTap, SoundEffect::Miss}) {
        const auto raw = dry->renderAll(composeEffect(which));
        std::vector<float> mixed(raw.begin(), raw.end());  // the mixer adds it as rendered
        LoudnessMeter meter(kSampleRate);
        meter.measure(raw);
        const auto momentary = meter.window(0.4, 0.4);
        ASSERT_TRUE(momentary) << "effect " << static_cast<int>(which) << " is silent";
        EXPECT_LT(meter.peakDbfs(), -1.0) << "effect " << static_cast<int>(which);
        effects.push_back({which, std::move(mixed), *momentary});
    }
    for (const LevelInfo& level : levelTable()) {
        const NoteChart chart = chartOf(level);
        const std::vector<std::int16_t>& pcm = levelSong(level);
        LoudnessMeter meter(kSampleRate);
        meter.measure(pcm);
        double leastMargin = 99, mixPeak = 0;
        for (const Launch& launch : chart) {
            const TimeUs at = targetTimeOfLaunch(launch.frame);
            const auto shortTerm = meter.window(static_cast<double>(at) / 1e6, 3.0);
            if (!shortTerm) continue;  // silence: anything stands out
            const auto from = static_cast<std::size_t>(frameOfTime(at) * kOutputChannels);
            for (const Effect& e : effects) {
                const double margin = e.momentary - *shortTerm;
                leastMargin = std::min(leastMargin, margin);
                EXPECT_GE(margin, 6.0) << level.key << " effect " << static_cast<int>(e.which)
                                       << " at " << at / 1000 << " ms";
                for (std::size_t i = 0; i < e.pcm.size() && from + i < pcm.size(); ++i) {
                    mixPeak = std::max(mixPeak, std::abs(pcm[from + i] + e.pcm[i]) / 32768.0);
                }
            }
        }
        std::printf(
            "%s: effects at least %.1f dB over the short-term loudness; mix peak %.2f "
            "dBFS\n",
            std::string(level.key).c_str(), leastMargin, 20 * std::log10(mixPeak));
        EXPECT_LT(mixPeak, 1.0) << level.key;
    }
}

}  // namespace
}  // namespace gira
