#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "levels/LevelInfo.h"
#include "levels/MenuTheme.h"
#include "levels/SongComposer.h"
#include "levels/SoundEffectScores.h"
#include "levels/StandInChart.h"

namespace gira {
namespace {

std::vector<NoteEvent> guitarNotes(const MusicScore& score) {
    std::vector<NoteEvent> notes;
    for (const NoteEvent& e : score.events) {
        if (e.channel == kGuitarChannel) notes.push_back(e);
    }
    return notes;
}

class EveryLevel : public ::testing::TestWithParam<int> {
  protected:
    const LevelInfo& level() const { return levelTable()[static_cast<std::size_t>(GetParam())]; }
};

TEST_P(EveryLevel, SameLevelAndChartGiveTheSameScore) {
    const NoteChart chart = standInChart(level());
    const ComposedSong a = composeSong(level(), chart);
    const ComposedSong b = composeSong(level(), chart);
    EXPECT_EQ(a.score, b.score);
    EXPECT_GT(a.score.events.size(), 500u);
}

TEST_P(EveryLevel, EveryChartedNoteHasItsGuitarNoteOnTarget) {
    const NoteChart chart = standInChart(level());
    ASSERT_EQ(static_cast<int>(chart.size()), level().totalLaunches);
    const ComposedSong song = composeSong(level(), chart);
    const auto notes = guitarNotes(song.score);
    ASSERT_EQ(notes.size(), chart.size());
    for (std::size_t i = 0; i < chart.size(); ++i) {
        EXPECT_EQ(notes[i].time, tickTime(targetTickOfLaunch(chart[i].frame))) << "note " << i;
        EXPECT_EQ(notes[i].program, song.style->guitarProgram);
    }
}

// Lower lanes sound lower: within one chord, pitch rises strictly with the lane.
TEST_P(EveryLevel, GuitarPitchRisesWithTheLaneWithinAChord) {
    // Every lane of the level on every beat, so that each chord meets every lane.
    NoteChart chart;
    const BeatGrid grid = beatGrid(level());
    for (int beat = 0; beat <= level().beats; ++beat) {
        const int target =
            static_cast<int>(std::llround(grid.originTick + beat * grid.ticksPerBeat));
        chart.push_back(
            {target - kTicksLaunchToTarget + 1, static_cast<Lane>(beat % level().lanes)});
    }
    const ComposedSong song = composeSong(level(), chart);
    const auto notes = guitarNotes(song.score);
    ASSERT_EQ(notes.size(), chart.size());
    std::size_t checkedSpans = 0;
    for (const ChordSpan& span : song.chords) {
        std::map<int, std::set<int>> pitchesByLane;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (notes[i].time >= span.begin && notes[i].time < span.end) {
                pitchesByLane[static_cast<int>(chart[i].lane)].insert(notes[i].note);
            }
        }
        int previous = -1;
        for (const auto& [lane, pitches] : pitchesByLane) {
            ASSERT_EQ(pitches.size(), 1u) << "lane " << lane << " has two pitches in one chord";
            EXPECT_GT(*pitches.begin(), previous) << "lane " << lane;
            previous = *pitches.begin();
        }
        if (pitchesByLane.size() >= 2) ++checkedSpans;
    }
    EXPECT_GT(checkedSpans, 10u);
}

TEST_P(EveryLevel, EventsAreSortedValidAndEndByTheResultsFrame) {
    const ComposedSong song = composeSong(level(), standInChart(level()));
    const MusicScore& score = song.score;
    EXPECT_TRUE(
        std::is_sorted(score.events.begin(), score.events.end(),
                       [](const NoteEvent& a, const NoteEvent& b) { return a.time < b.time; }));
    const TimeUs results = resultsTimeOf(level());
    EXPECT_GT(score.length, results);
    for (const NoteEvent& e : score.events) {
        ASSERT_GE(e.time, 0);
        ASSERT_GT(e.duration, 0);
        ASSERT_LE(e.time + e.duration, results)
            << "note on channel " << e.channel << " at " << e.time;
        ASSERT_TRUE(e.channel >= 0 && e.channel < kMidiChannels);
        ASSERT_TRUE(e.note >= 0 && e.note <= 127);
        ASSERT_TRUE(e.velocity >= 1 && e.velocity <= 127);
        ASSERT_TRUE(e.program >= 0 && e.program <= 127);
    }
    // The band plays from the song card on: something sounds in the first two seconds, and the
    // drums count in before the first charted note.
    EXPECT_LT(score.events.front().time, millis(2000));
    const TimeUs firstTarget = tickTime(targetTickOfLaunch(level().firstLaunch));
    EXPECT_TRUE(std::any_of(score.events.begin(), score.events.end(), [&](const NoteEvent& e) {
        return e.channel == kDrumChannel && e.time < firstTarget;
    }));
    // The song does not stop with the last note: a final chord rings after it.
    const TimeUs lastTarget = tickTime(targetTickOfLaunch(level().lastLaunch));
    EXPECT_TRUE(std::any_of(score.events.begin(), score.events.end(), [&](const NoteEvent& e) {
        return e.channel == kRhythmChannel && e.time > lastTarget;
    }));
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, kLevelCount),
                         [](const auto& info) {
                             return std::string(
                                 levelTable()[static_cast<std::size_t>(info.param)].key);
                         });

// The drums of a song's first verse bar, as (position in the bar, drum) pairs.
std::set<std::pair<int, int>> verseDrumBar(const ComposedSong& song) {
    for (const ChordSpan& span : song.chords) {
        if (span.section != SongSection::Verse) continue;
        std::set<std::pair<int, int>> hits;
        for (const NoteEvent& e : song.score.events) {
            if (e.channel == kDrumChannel && e.time >= span.begin && e.time < span.end) {
                hits.insert({static_cast<int>((e.time - span.begin) * 48 / (span.end - span.begin)),
                             e.note});
            }
        }
        return hits;
    }
    return {};
}

TEST(SongStyles, EveryBandSoundsDifferent) {
    std::vector<std::set<std::pair<int, int>>> programs, drums;
    std::set<std::string_view> names;
    for (const LevelInfo& level : levelTable()) {
        const ComposedSong song = composeSong(level, standInChart(level));
        std::set<std::pair<int, int>> used;
        for (const NoteEvent& e : song.score.events) {
            if (e.channel != kDrumChannel) used.insert({e.channel, e.program});
        }
        programs.push_back(used);
        drums.push_back(verseDrumBar(song));
        ASSERT_FALSE(drums.back().empty()) << level.key << " has no verse";
        names.insert(song.style->name);
        EXPECT_NEAR(song.bpm, beatGrid(level).bpm(), 1e-9);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kLevelCount));
    for (int a = 0; a < kLevelCount; ++a) {
        for (int b = a + 1; b < kLevelCount; ++b) {
            EXPECT_NE(programs[static_cast<std::size_t>(a)], programs[static_cast<std::size_t>(b)])
                << "levels " << a + 1 << " and " << b + 1;
            EXPECT_NE(drums[static_cast<std::size_t>(a)], drums[static_cast<std::size_t>(b)])
                << "levels " << a + 1 << " and " << b + 1;
        }
    }
}

TEST(SongStyles, OnlyTheJazzSongSwings) {
    for (const LevelInfo& level : levelTable()) {
        const ComposedSong song = composeSong(level, standInChart(level));
        const bool swings = song.style->swing > 0;
        EXPECT_EQ(swings, level.number == 3) << level.key;
    }
}

// Busy phrases of the chart become choruses, empty ones breakdowns.
TEST(SongForm, ChartDensityShapesTheSections) {
    const LevelInfo& level = levelTable()[0];
    const BeatGrid grid = beatGrid(level);
    NoteChart chart;
    auto noteOnBeat = [&](double beat, Lane lane) {
        const int target =
            static_cast<int>(std::llround(grid.originTick + beat * grid.ticksPerBeat));
        const int frame = target - kTicksLaunchToTarget + 1;
        if (chart.empty() || frame > chart.back().frame) chart.push_back({frame, lane});
    };
    // Phrases of 16 beats: 0 sparse-normal, 1 busy, 2 empty, then normal to the end.
    for (int beat = 0; beat <= level.beats; ++beat) {
        const int phrase = beat / 16;
        if (phrase == 1) {
            noteOnBeat(beat, Lane::Roja);
            noteOnBeat(beat + 0.5, Lane::Rosa);
        } else if (phrase != 2 && beat % 2 == 0) {
            noteOnBeat(beat, Lane::Verde);
        }
    }
    const ComposedSong song = composeSong(level, chart);
    auto sectionAtBeat = [&](double beat) {
        const TimeUs t = static_cast<TimeUs>((grid.originTick + beat * grid.ticksPerBeat) *
                                             kMicrosPerSecond / kTicksPerSecond) +
                         1;
        for (const ChordSpan& span : song.chords) {
            if (t >= span.begin && t < span.end) return span.section;
        }
        return SongSection::Final;
    };
    EXPECT_EQ(sectionAtBeat(-2), SongSection::Intro);
    EXPECT_EQ(sectionAtBeat(4), SongSection::Verse);
    EXPECT_EQ(sectionAtBeat(20), SongSection::Chorus);
    EXPECT_EQ(sectionAtBeat(36), SongSection::Breakdown);
    EXPECT_EQ(sectionAtBeat(52), SongSection::Verse);
    EXPECT_EQ(sectionAtBeat(level.beats + 2.5), SongSection::Final);
}

TEST(SongForm, AnyChartComposes) {
    const LevelInfo& level = levelTable()[4];
    const std::vector<NoteChart> charts = {
        {},
        {{level.firstLaunch + 3, Lane::Naranja}},  // off the grid
        {{5, Lane::Verde},
         {100, Lane::Azul},
         {level.resultsFrame - 13, Lane::Rosa}},  // outside the song's body
    };
    for (const NoteChart& chart : charts) {
        const ComposedSong song = composeSong(level, chart);
        const auto notes = guitarNotes(song.score);
        ASSERT_EQ(notes.size(), chart.size());
        for (std::size_t i = 0; i < chart.size(); ++i) {
            EXPECT_EQ(notes[i].time, targetTimeOfLaunch(chart[i].frame));
        }
        EXPECT_GT(song.score.events.size(), 200u);
        EXPECT_TRUE(
            std::is_sorted(song.score.events.begin(), song.score.events.end(),
                           [](const NoteEvent& a, const NoteEvent& b) { return a.time < b.time; }));
    }
}

TEST(SoundEffects, AreShort) {
    for (int i = 0; i < kSoundEffectCount; ++i) {
        const MusicScore score = composeEffect(static_cast<SoundEffect>(i));
        ASSERT_FALSE(score.events.empty()) << i;
        EXPECT_LE(score.length, millis(800)) << i;
        for (const NoteEvent& e : score.events) {
            EXPECT_LE(e.time + e.duration, score.length);
        }
    }
}

}  // namespace
}  // namespace gira

namespace gira {
namespace {

// The menus' theme loops: a whole number of bars, every note inside it (nothing rings over the
// seam or is cut to nothing), the bass walking on every beat, and the same score every time.
TEST(MenuTheme, IsAWholeLoopOfBarsWithEveryNoteInsideIt) {
    const MusicScore theme = composeMenuTheme();
    EXPECT_EQ(theme, composeMenuTheme());
    const TimeUs beat = static_cast<TimeUs>(std::llround(60e6 / kMenuThemeBpm));
    EXPECT_LE(std::abs(theme.length - beat * 4 * kMenuThemeBars), kMenuThemeBars * 4);
    ASSERT_FALSE(theme.events.empty());
    std::set<int> channels;
    std::set<long long> bassBeats;
    for (const NoteEvent& e : theme.events) {
        EXPECT_GE(e.time, 0);
        EXPECT_GT(e.duration, 0);
        EXPECT_LE(e.time + e.duration, theme.length);
        channels.insert(e.channel);
        if (e.channel == 2) bassBeats.insert(std::llround(double(e.time) / double(beat)));
    }
    EXPECT_TRUE(
        std::is_sorted(theme.events.begin(), theme.events.end(),
                       [](const NoteEvent& a, const NoteEvent& b) { return a.time < b.time; }));
    EXPECT_EQ(bassBeats.size(), static_cast<std::size_t>(4 * kMenuThemeBars));
    EXPECT_GE(channels.size(), 5u) << "bass, skank, organ, horn and drums";
}

}  // namespace
}  // namespace gira
