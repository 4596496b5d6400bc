#include "platform/audio/SongStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {
namespace {

// A plucked note every fifth of a second, with a last partial block (not a whole number of
// the stream's blocks).
MusicScore plucks(TimeUs length) {
    MusicScore score;
    for (TimeUs t = 0; t < length; t += millis(200)) {
        score.events.push_back({t, millis(150), 0, 25, 60 + static_cast<int>(t / millis(200)), 90});
    }
    score.length = length;
    return score;
}

// A small ring (four blocks, about 0.37 s) so that a second of play wraps it twice.
constexpr std::int64_t kSmallRing = 4;

class Stream : public ::testing::Test {
  protected:
    void SetUp() override {
        const SoundfontChoice font = findSoundfont("");
        if (!font.path) GTEST_SKIP() << font.problem;
        fontPath = *font.path;
        std::string problem;
        auto renderer = SynthRenderer::open(fontPath, problem);
        ASSERT_TRUE(renderer) << problem;
        whole = renderer->renderAll(score);
        ASSERT_EQ(static_cast<std::int64_t>(whole.size()), frameOfTime(score.length) * 2);
    }
    // Reads as the audio callback does, 1024 frames a call, `frames` from the start or up to
    // the end of a song that does not loop; waits (bounded) where the worker is behind. A
    // `patient` reader lets the worker render all it may after each read, so that a worker
    // writing where it must not has done so before the next read.
    static std::vector<std::int16_t> play(SongStream& stream, std::int64_t frames, bool loop,
                                          bool patient) {
        if (!loop) frames = std::min(frames, stream.totalFrames());
        std::vector<std::int16_t> got;
        std::vector<float> block(2048);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (std::int64_t at = 0; at < frames;) {
            const std::int64_t n =
                stream.read(at, block.data(), std::min<std::int64_t>(1024, frames - at));
            if (n == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "nothing rendered at frame " << at;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (std::int64_t i = 0; i < 2 * n; ++i) {
                got.push_back(static_cast<std::int16_t>(block[static_cast<std::size_t>(i)]));
            }
            at += n;
            if (patient && !stream.waitUntilCaughtUp(20000)) {
                ADD_FAILURE() << "the worker did not catch up at frame " << at;
                break;
            }
        }
        return got;
    }
    // The whole render from its start, looped to `frames` frames.
    std::vector<std::int16_t> expected(std::int64_t frames, bool loop) const {
        std::vector<std::int16_t> out;
        const auto total = static_cast<std::int64_t>(whole.size() / 2);
        if (!loop) frames = std::min(frames, total);
        for (std::int64_t f = 0; f < frames; ++f) {
            out.push_back(whole[static_cast<std::size_t>(2 * (f % total))]);
            out.push_back(whole[static_cast<std::size_t>(2 * (f % total) + 1)]);
        }
        return out;
    }

    const MusicScore score = plucks(millis(1500));
    std::string fontPath;
    std::vector<std::int16_t> whole;
};

// What a play sounds is the song rendered whole, sample for sample, however the ring went
// round before: played from its start, looped over its end, played again after the ring had
// wrapped or while it still held the start, and after the song was parked midway.
struct PlayCase {
    const char* name;
    double firstPlay;  // seconds played (not looping) before it is played again; 0: none
    bool parkBetween;
    bool loop;          // the second play loops
    double secondPlay;  // in lengths of the song
    std::int64_t ringChunks = kSmallRing;
    bool patient = true;  // the reader waits for the worker after each read
};

class StreamPlays : public Stream, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(StreamPlays, SoundsTheWholeRenderSampleForSample) {
    const PlayCase& c = GetParam();
    SongStream stream(fontPath, score, c.ringChunks);
    ASSERT_TRUE(stream.waitUntilCaughtUp(20000));
    if (c.firstPlay > 0) {
        stream.rewind(false);
        const auto frames = static_cast<std::int64_t>(c.firstPlay * kSampleRate);
        EXPECT_EQ(play(stream, frames, false, c.patient), expected(frames, false));
    }
    if (c.parkBetween) stream.park();
    stream.rewind(c.loop);
    const auto frames = static_cast<std::int64_t>(c.secondPlay * stream.totalFrames());
    const std::vector<std::int16_t> got = play(stream, frames, c.loop, c.patient);
    const std::vector<std::int16_t> want = expected(frames, c.loop);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamPlays,
    ::testing::Values(
        PlayCase{"fromTheStart", 0, false, false, 1.2},
        PlayCase{"fromTheStartReadAsSoonAsRendered", 0, false, false, 1.2, kSmallRing, false},
        PlayCase{"loopingReadAsSoonAsRendered", 0, false, true, 2.5, kSmallRing, false},
        PlayCase{"loopingTwoAndAHalfTimes", 0, false, true, 2.5},
        PlayCase{"againAfterTheRingWrapped", 1.0, false, false, 1.0},
        PlayCase{"againWhileTheRingHoldsTheStart", 0.1, false, false, 1.0},
        PlayCase{"loopingAfterBeingParkedMidway", 0.8, true, true, 1.5},
        PlayCase{"loopingASongTheRingHoldsWhole", 0.8, true, true, 2.5, SongStream::kRingChunks}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stream, UntilPlayedItHoldsOnlyItsStartAndPlaysThatAtOnce) {
    SongStream stream(fontPath, score, kSmallRing);
    ASSERT_TRUE(stream.waitUntilCaughtUp(20000));
    std::vector<float> block(2048);
    // Nothing past the first fill is rendered for a song that is not played...
    EXPECT_EQ(stream.read(stream.capacityFrames(), block.data(), 1024), 0);
    // ...and the start is there without waiting.
    stream.rewind(false);
    EXPECT_EQ(stream.read(0, block.data(), 1024), 1024);
    EXPECT_EQ(block[100], whole[100]);

    // A song the ring holds whole starts again at once, also after it was played to its end.
    SongStream wholeSong(fontPath, score, SongStream::kRingChunks);
    ASSERT_TRUE(wholeSong.waitUntilCaughtUp(20000));
    wholeSong.rewind(false);
    for (std::int64_t at = 0; at < wholeSong.totalFrames();) {
        at += wholeSong.read(at, block.data(), 1024);
        ASSERT_TRUE(wholeSong.waitUntilCaughtUp(20000));
    }
    wholeSong.rewind(true);
    EXPECT_EQ(wholeSong.read(0, block.data(), 1024), 1024);
    EXPECT_EQ(block[100], whole[100]);
}

TEST_F(Stream, ASongThatCannotBeRenderedPlaysAsSilenceToItsEnd) {
    SongStream stream("/no/such/font.sf2", score, kSmallRing);
    ASSERT_TRUE(stream.waitUntilCaughtUp(20000));
    stream.rewind(false);
    std::vector<float> block(2048, 1.0f);
    EXPECT_EQ(stream.read(0, block.data(), 1024), 1024);
    EXPECT_EQ(block, std::vector<float>(2048, 0.0f));
    EXPECT_EQ(stream.read(stream.totalFrames() - 10, block.data(), 1024), 10);
}

}  // namespace
}  // namespace gira
