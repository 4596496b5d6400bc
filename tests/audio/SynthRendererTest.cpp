#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "levels/MenuTheme.h"
#include "levels/SongComposer.h"
#include "levels/SoundEffectScores.h"
#include "levels/StandInChart.h"
#include "platform/audio/EffectMixer.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {
namespace {

struct Level {
    double peak = 0;
    double rms = 0;
};

// Left and right together, over [from, to) frames.
Level measure(const std::vector<std::int16_t>& pcm, std::int64_t from, std::int64_t to) {
    Level level;
    double sum = 0;
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(pcm.size() / 2));
    for (std::int64_t i = 2 * from; i < 2 * to; ++i) {
        const double v = pcm[static_cast<std::size_t>(i)] / 32768.0;
        level.peak = std::max(level.peak, std::abs(v));
        sum += v * v;
    }
    level.rms = to > from ? std::sqrt(sum / static_cast<double>(2 * (to - from))) : 0;
    return level;
}

class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        const SoundfontChoice font = findSoundfont("");
        if (!font.path) GTEST_SKIP() << font.problem;
        std::string problem;
        renderer = SynthRenderer::open(*font.path, problem);
        ASSERT_TRUE(renderer) << problem;
    }
    // Level 1 cut off a second after its first charted note.
    MusicScore levelOneExcerpt(bool guitarOnly) {
        const LevelInfo& level = levelTable()[0];
        chart = standInChart(level);
        MusicScore score = composeSong(level, chart).score;
        firstTarget = targetTimeOfLaunch(chart.front().frame);
        score.length = firstTarget + millis(2500);
        if (guitarOnly) {
            std::erase_if(score.events,
                          [](const NoteEvent& e) { return e.channel != kGuitarChannel; });
        }
        return score;
    }
    std::unique_ptr<SynthRenderer> renderer;
    NoteChart chart;
    TimeUs firstTarget = 0;
};

TEST_F(Renderer, RendersAnAudibleUnclippedExcerptOfTheRightLength) {
    const MusicScore score = levelOneExcerpt(false);
    const auto pcm = renderer->renderAll(score);
    ASSERT_EQ(static_cast<std::int64_t>(pcm.size()), frameOfTime(score.length) * kOutputChannels);
    const Level body =
        measure(pcm, frameOfTime(firstTarget - millis(3000)), frameOfTime(score.length));
    EXPECT_GT(body.rms, 0.02);
    EXPECT_LT(body.peak, 0.99);
    // Rendering the same score again gives the same samples.
    EXPECT_EQ(renderer->renderAll(score), pcm);
}

TEST_F(Renderer, TheChartedGuitarStartsOnTheTarget) {
    const auto pcm = renderer->renderAll(levelOneExcerpt(true));
    const std::int64_t target = frameOfTime(firstTarget);
    EXPECT_EQ(measure(pcm, 0, target).peak, 0.0) << "guitar before its first target";
    std::int64_t onset = -1;
    for (std::int64_t i = target; i < target + kSampleRate / 10; ++i) {
        if (std::abs(pcm[static_cast<std::size_t>(2 * i)]) > 300) {
            onset = i;
            break;
        }
    }
    ASSERT_GE(onset, 0);
    EXPECT_LE(timeOfFrame(onset - target), millis(4));
}

// Short effects share one dry synth: what one leaves behind must not reach the next.
TEST(DryRenderer, RendersEachPieceAsIfAlone) {
    const SoundfontChoice font = findSoundfont("");
    if (!font.path) GTEST_SKIP() << font.problem;
    std::string problem;
    auto dry = SynthRenderer::open(*font.path, problem, SynthRenderer::Reverb::Off);
    ASSERT_TRUE(dry) << problem;
    const MusicScore bonus = composeEffect(SoundEffect::ComboBonus);
    const auto alone = dry->renderAll(bonus);
    dry->renderAll(composeEffect(SoundEffect::Miss));
    EXPECT_EQ(dry->renderAll(bonus), alone);
}

TEST_F(Renderer, AKeyStruckAgainIsNotCutByTheEarlierRelease) {
    MusicScore score;
    score.length = millis(1000);
    score.events = {{0, millis(500), 0, 80, 72, 100}, {millis(100), millis(800), 0, 80, 72, 100}};
    const auto pcm = renderer->renderAll(score);
    // The first note's release at 500 ms must not silence the second, held to 900 ms.
    EXPECT_GT(measure(pcm, frameOfTime(millis(600)), frameOfTime(millis(850))).rms, 0.01);
}

TEST(RendererErrors, ABadSoundfontIsAClearProblem) {
    const std::string tmp = std::getenv("GIRA_TEST_TMP") ? std::getenv("GIRA_TEST_TMP") : "/tmp";
    std::filesystem::create_directories(tmp);
    const std::string garbage = tmp + "/not-a-soundfont.sf2";
    std::ofstream(garbage) << "this is not a soundfont";
    std::string problem;
    EXPECT_FALSE(SynthRenderer::open(garbage, problem));
    EXPECT_NE(problem.find(garbage), std::string::npos) << problem;
    EXPECT_NE(problem.find("plays silently"), std::string::npos) << problem;

    // The header check the audio makes at start-up, before any synth is loaded.
    EXPECT_FALSE(SynthRenderer::isSoundfont(garbage));
    EXPECT_FALSE(SynthRenderer::isSoundfont("/no/such/font.sf2"));
    EXPECT_FALSE(SynthRenderer::isSoundfont(tmp));  // a folder
    if (const auto real = findSoundfont("").path) {
        EXPECT_TRUE(SynthRenderer::isSoundfont(*real));
    }

    const SoundfontChoice missing = findSoundfont("/no/such/font.sf2");
    EXPECT_FALSE(missing.path);
    EXPECT_NE(missing.problem.find("/no/such/font.sf2"), std::string::npos) << missing.problem;
}

TEST(RendererErrors, TheSearchSaysWhereItLooked) {
    const SoundfontChoice none = findSoundfont("", {"/no/a.sf2", "/no/b.sf2"});
    EXPECT_FALSE(none.path);
    EXPECT_EQ(none.problem,
              "no General MIDI soundfont found (looked in /no/a.sf2, /no/b.sf2); the game plays "
              "silently");

    setenv("GIRA_SOUNDFONT", "/no/such/env-font.sf2", 1);
    const SoundfontChoice env = findSoundfont("", {"/no/a.sf2"});
    unsetenv("GIRA_SOUNDFONT");
    EXPECT_FALSE(env.path);
    EXPECT_NE(env.problem.find("GIRA_SOUNDFONT"), std::string::npos) << env.problem;
}

}  // namespace
}  // namespace gira
