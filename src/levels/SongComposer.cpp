#include "levels/SongComposer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace gira {

namespace {

// Each level's song (on its committed chart) brought to -23 LUFS integrated, the loudness every
// song and the menus' theme share. Measured with the Debian soundfont by
// tests/audio/MixLoudnessTest.cpp, which prints each figure; a change to a style or a chart
// asks for a new measurement.
constexpr std::array<double, kLevelCount> kSongTrimDb = {-1.17, -3.40, -2.27, -2.05,
                                                         -5.98, -1.67, -8.02};

// General MIDI drum keys.
constexpr int kKick = 36, kRim = 37, kSnare = 38, kClap = 39, kFloorTom = 41, kHat = 42,
              kPedalHat = 44, kLowTom = 45, kOpenHat = 46, kMidTom = 47, kHighTom = 50, kCrash = 49,
              kRide = 51, kTambourine = 54;
constexpr int kStrings = 48;
constexpr int kBeatsPerBar = 4;
constexpr int kBarsPerPhrase = 4;

struct Bar {
    int index;     // bar 0 starts on beat 0, where the first charted note lands
    double begin;  // in beats
    double end;
    SongSection section;
    Chord chord;
    Chord next;        // the chord of the following bar, for bass approach notes
    bool phraseStart;  // a crash marks it
    bool fillAfter;    // the drums fill its last two beats into the next phrase
    bool countIn;      // the first bar of a long intro: only the hi-hat counts
};

class Composer {
  public:
    Composer(const LevelInfo& level, const NoteChart& chart)
        : level_(level),
          chart_(chart),
          grid_(beatGrid(level)),
          style_(songStyle(level.number)),
          rng_(0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(level.number)) {}

    ComposedSong compose() {
        planBars();
        for (const Bar& bar : bars_) playBar(bar);
        playFinalChord();
        playChartedGuitar();
        return finish();
    }

  private:
    // --- time -------------------------------------------------------------------------------

    double tickOfBeat(double beat) const { return grid_.originTick + beat * grid_.ticksPerBeat; }
    TimeUs timeOfBeat(double beat) const {
        return static_cast<TimeUs>(
            std::llround(tickOfBeat(beat) * kMicrosPerSecond / kTicksPerSecond));
    }
    double beatOfTime(TimeUs t) const {
        const double tick = static_cast<double>(t) * kTicksPerSecond / kMicrosPerSecond;
        return (tick - grid_.originTick) / grid_.ticksPerBeat;
    }
    // Off-beat eighths move later in a swung style; beats themselves stay put.
    double swung(double beat) const {
        if (style_.swing == 0) return beat;
        const double whole = std::floor(beat);
        const double frac = beat - whole;
        const double mid = 0.5 + style_.swing * 0.5;
        const double moved = frac <= 0.5 ? frac / 0.5 * mid : mid + (frac - 0.5) / 0.5 * (1 - mid);
        return whole + moved;
    }

    int humanize(int velocity, int spread) {
        rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
        const int offset =
            static_cast<int>((rng_ >> 33) % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
        return std::clamp(velocity + offset, 1, 127);
    }

    // Adds a note from `beat` for `length` beats, cut at `limit` (a bar's or the song's end).
    void note(int channel, int program, double beat, double length, int key, int velocity,
              double limit) {
        if (beat >= limit || key < 0 || key > 127) return;
        const double startBeat = swung(beat);
        const double endBeat = std::min(swung(beat + length), limit);
        const TimeUs start = timeOfBeat(startBeat);
        if (start < 0) return;
        const TimeUs end = std::max(timeOfBeat(endBeat), start + millis(20));
        events_.push_back({start, end - start, channel, program, key,
                           channel == kGuitarChannel ? velocity : humanize(velocity, 5)});
    }
    void hit(const Bar& bar, double at, int drum, int velocity) {
        note(kDrumChannel, 0, bar.begin + at, 0.25, drum, velocity, bar.end);
    }
    void chord(int channel, int program, const Bar& bar, double at, double length,
               const std::vector<int>& keys, int velocity) {
        for (int key : keys) note(channel, program, bar.begin + at, length, key, velocity, bar.end);
    }

    // --- harmony ----------------------------------------------------------------------------

    int rootKey(const Chord& c) const {
        int key = style_.keyNote + c.root;
        if (key > style_.keyNote + 7) key -= 12;
        return key;
    }
    // The chord's tones from `low` upwards, `count` of them.
    std::vector<int> voicing(const Chord& c, int low, int count) const {
        std::vector<int> keys;
        const auto intervals = chordIntervals(c.quality);
        for (int octave = -2; static_cast<int>(keys.size()) < count && octave < 8; ++octave) {
            for (int interval : intervals) {
                const int key = style_.keyNote + c.root + interval + 12 * octave;
                if (key >= low && static_cast<int>(keys.size()) < count) keys.push_back(key);
            }
        }
        return keys;
    }
    std::vector<int> powerChord(const Chord& c) const {
        const int root = rootKey(c) + 12;
        return {root, root + 7, root + 12};
    }
    int chordTone(const Chord& c, int degree) const {  // 0 root, 1 third (or fifth), 2 fifth...
        const auto intervals = chordIntervals(c.quality);
        const int n = static_cast<int>(intervals.size());
        return rootKey(c) + intervals[static_cast<std::size_t>(degree % n)] + 12 * (degree / n);
    }

    // --- form -------------------------------------------------------------------------------

    void planBars() {
        const double firstBeat = std::ceil(-grid_.originTick / grid_.ticksPerBeat - 1e-9);
        const int firstBar = static_cast<int>(std::ceil(firstBeat / kBeatsPerBar));
        const int lastBodyBar = level_.beats / kBeatsPerBar;
        pickupBeat_ = firstBeat;

        // The final chord: the latest downbeat after the last note that still rings two beats
        // before the results frame, else the beat right after the last note.
        const double resultsBeat = beatOfTime(resultsTimeOf(level_));
        finalBeat_ = level_.beats + 1;
        for (int b = (level_.beats / kBeatsPerBar + 1) * kBeatsPerBar; b + 2 <= resultsBeat;
             b += kBeatsPerBar) {
            finalBeat_ = b;
        }

        // Phrase density: charted notes per four bars of the body.
        const int phrases = lastBodyBar / kBarsPerPhrase + 1;
        std::vector<int> density(static_cast<std::size_t>(phrases), 0);
        for (const Launch& launch : chart_) {
            const double beat =
                (targetTickOfLaunch(launch.frame) - grid_.originTick) / grid_.ticksPerBeat;
            const int phrase = static_cast<int>(std::floor(beat / (kBeatsPerBar * kBarsPerPhrase)));
            if (phrase >= 0 && phrase < phrases) ++density[static_cast<std::size_t>(phrase)];
        }
        double mean = 0;
        for (int d : density) mean += d;
        mean /= phrases;

        const int lastBar = static_cast<int>(std::ceil(finalBeat_ / kBeatsPerBar)) - 1;
        for (int b = firstBar; b <= lastBar; ++b) {
            Bar bar{};
            bar.index = b;
            bar.begin = b * kBeatsPerBar;
            bar.end = std::min<double>(bar.begin + kBeatsPerBar, finalBeat_);
            if (b < 0) {
                bar.section = SongSection::Intro;
            } else if (b > lastBodyBar) {
                bar.section = SongSection::Outro;
            } else {
                const int d = density[static_cast<std::size_t>(b / kBarsPerPhrase)];
                if (mean > 0 && d >= 1.2 * mean) {
                    bar.section = SongSection::Chorus;
                } else if (mean > 0 && d < 0.5 * mean) {
                    bar.section = SongSection::Breakdown;
                } else {
                    bar.section = SongSection::Verse;
                }
            }
            bars_.push_back(bar);
        }
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            Bar& bar = bars_[i];
            const auto& progression =
                (bar.section == SongSection::Chorus || bar.section == SongSection::Outro)
                    ? style_.chorus
                    : style_.verse;
            const int n = static_cast<int>(progression.size());
            const int slot = ((bar.index % n) + n) % n;
            bar.chord = progression[static_cast<std::size_t>(slot)];
            bar.phraseStart = bar.index >= 0 && (bar.index % kBarsPerPhrase == 0 ||
                                                 bars_[i - 1].section != bar.section);
            bar.countIn = bar.index == firstBar && firstBar <= -2;
        }
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            Bar& bar = bars_[i];
            const bool last = i + 1 == bars_.size();
            bar.next = last ? tonic() : bars_[i + 1].chord;
            bar.fillAfter = !last && bars_[i + 1].phraseStart && bar.end - bar.begin >= 3;
            chords_.push_back({timeOfBeat(bar.begin), timeOfBeat(bar.end), bar.chord, bar.section});
        }
    }
    Chord tonic() const {
        return {0, style_.comp == Comp::PowerChords ? ChordQuality::Power : ChordQuality::Major};
    }
    bool full(const Bar& bar) const {
        return bar.section == SongSection::Chorus || bar.section == SongSection::Outro;
    }

    // --- one bar of the band ------------------------------------------------------------------

    void playBar(const Bar& bar) {
        if (bar.countIn) {
            for (int beat = 0; beat < kBeatsPerBar; ++beat) hit(bar, beat, kHat, 70);
            playPad(bar, 45);
            return;
        }
        playDrums(bar);
        playBass(bar);
        playComp(bar);
        playHorns(bar);
    }

    void playDrums(const Bar& bar) {
        const bool chorus = full(bar);
        const bool light =
            bar.section == SongSection::Intro || bar.section == SongSection::Breakdown;
        const double grooveEnd = bar.fillAfter ? 2 : kBeatsPerBar;
        if (bar.phraseStart) hit(bar, 0, kCrash, chorus ? 100 : 80);
        for (int eighth = 0; eighth < 8 && eighth * 0.5 < grooveEnd; ++eighth) {
            const double at = eighth * 0.5;
            const bool onBeat = eighth % 2 == 0;
            const int beat = eighth / 2;
            const bool backbeat = onBeat && (beat == 1 || beat == 3);
            if (light) {
                if (eighth == 0) hit(bar, at, kKick, 80);
                if (eighth == 4) hit(bar, at, kRim, 60);
                hit(bar, at, kHat, onBeat ? 45 : 60);
                continue;
            }
            switch (style_.drums) {
                case DrumFeel::Ska:
                    hit(bar, at, onBeat ? kHat : (chorus ? kOpenHat : kHat), onBeat ? 45 : 85);
                    if (beat % 2 == 0 && onBeat) hit(bar, at, kKick, 95);
                    if (backbeat) hit(bar, at, chorus ? kSnare : kRim, chorus ? 100 : 85);
                    break;
                case DrumFeel::SkaPunk:
                    if (!chorus) {
                        hit(bar, at, kHat, onBeat ? 55 : 90);
                        if (beat % 2 == 0 && onBeat) hit(bar, at, kKick, 100);
                        if (backbeat) hit(bar, at, kSnare, 100);
                    } else {
                        hit(bar, at, kRide, onBeat ? 95 : 75);
                        if (onBeat || eighth == 3) hit(bar, at, kKick, 110);
                        if (backbeat) hit(bar, at, kSnare, 115);
                    }
                    break;
                case DrumFeel::JazzSwing:
                    if (onBeat || beat == 1 || beat == 3) hit(bar, at, kRide, onBeat ? 80 : 60);
                    if (backbeat) hit(bar, at, kPedalHat, 70);
                    if (onBeat) hit(bar, at, kKick, 35);
                    if (backbeat && !chorus) hit(bar, at, kRim, 70);
                    if (chorus && backbeat) hit(bar, at, kSnare, 85);
                    if (chorus && eighth == 7) hit(bar, at, kSnare, 60);
                    break;
                case DrumFeel::Pop:
                    hit(bar, at, chorus && !onBeat ? kOpenHat : kHat, onBeat ? 70 : 50);
                    if (eighth == 0 || eighth == 3 || eighth == 4) hit(bar, at, kKick, 100);
                    if (backbeat) hit(bar, at, kSnare, 100);
                    if (backbeat && chorus) hit(bar, at, kClap, 80);
                    break;
                case DrumFeel::Rock:
                    hit(bar, at, chorus ? kRide : kHat, onBeat ? 95 : 75);
                    if (eighth == 0 || eighth == 1 || eighth == 4 || eighth == 5)
                        hit(bar, at, kKick, 118);
                    if (backbeat) hit(bar, at, kSnare, 120);
                    break;
                case DrumFeel::Indie:
                    hit(bar, at, kHat, onBeat ? 60 : 45);
                    if (eighth == 0 || eighth == 5) hit(bar, at, kKick, 95);
                    if (backbeat) hit(bar, at, chorus ? kSnare : kRim, chorus ? 95 : 80);
                    if (chorus) hit(bar, at, kTambourine, onBeat ? 55 : 70);
                    break;
                case DrumFeel::Punk:
                    if (!chorus) {
                        hit(bar, at, kHat, 95);
                        if (onBeat) hit(bar, at, kKick, 115);
                        if (backbeat) hit(bar, at, kSnare, 120);
                    } else {
                        if (onBeat) hit(bar, at, kKick, 118);
                        if (!onBeat) hit(bar, at, kSnare, 110);
                        if (onBeat) hit(bar, at, kCrash, 75);
                    }
                    break;
            }
        }
        if (bar.fillAfter) playFill(bar);
    }

    void playFill(const Bar& bar) {
        const bool fast = style_.drums == DrumFeel::Rock || style_.drums == DrumFeel::Punk ||
                          style_.drums == DrumFeel::SkaPunk;
        const double step = fast ? 0.25 : 0.5;
        const int toms[] = {kSnare,  kSnare,  kHighTom, kHighTom,
                            kMidTom, kMidTom, kLowTom,  kFloorTom};
        int i = 0;
        for (double at = 2; at < kBeatsPerBar; at += step, ++i) {
            const int drum = toms[static_cast<std::size_t>(i * 8 / static_cast<int>(2 / step)) % 8];
            hit(bar, at, drum, 70 + 5 * (i % 4));
        }
        hit(bar, 2, kKick, 90);
    }

    void playBass(const Bar& bar) {
        const int program = style_.bassProgram;
        const Chord& c = bar.chord;
        const int root = rootKey(c);
        BassLine line = style_.bass;
        if (style_.comp == Comp::SkankThenPowerChords && !full(bar)) line = BassLine::Walking;
        if (bar.section == SongSection::Breakdown || bar.section == SongSection::Intro) {
            line = style_.bass == BassLine::RootEighths ? BassLine::Sustained : style_.bass;
        }
        switch (line) {
            case BassLine::Walking: {
                const int next = rootKey(bar.next);
                const int approach = next > root ? next - 1 : next + 1;
                const int tones[] = {root, chordTone(c, 1), chordTone(c, 2), approach};
                for (int beat = 0; beat < kBeatsPerBar; ++beat) {
                    note(kBassChannel, program, bar.begin + beat, 0.85, tones[beat], 95, bar.end);
                }
                break;
            }
            case BassLine::RootEighths:
                for (int eighth = 0; eighth < 8; ++eighth) {
                    const int key = (bar.fillAfter && eighth == 7) ? root + 12 : root;
                    note(kBassChannel, program, bar.begin + eighth * 0.5, 0.45, key,
                         eighth % 2 == 0 ? 105 : 90, bar.end);
                }
                break;
            case BassLine::PopSyncopated:
                note(kBassChannel, program, bar.begin, 1.4, root, 100, bar.end);
                note(kBassChannel, program, bar.begin + 1.5, 0.45, root, 85, bar.end);
                note(kBassChannel, program, bar.begin + 2, 1.4, root + 7, 95, bar.end);
                note(kBassChannel, program, bar.begin + 3.5, 0.45, root + 12, 85, bar.end);
                break;
            case BassLine::Sustained:
                note(kBassChannel, program, bar.begin, 1.9, root, 95, bar.end);
                note(kBassChannel, program, bar.begin + 2, 1.4, chordTone(c, 2), 85, bar.end);
                note(kBassChannel, program, bar.begin + 3.5, 0.45, root, 80, bar.end);
                break;
        }
    }

    void playPad(const Bar& bar, int velocity) {
        const int program = style_.keysProgram >= 0 ? style_.keysProgram : kStrings;
        chord(kPadChannel, program, bar, 0, kBeatsPerBar, voicing(bar.chord, 55, 3), velocity);
    }

    void skank(const Bar& bar, int program, int velocity) {
        const auto keys = voicing(bar.chord, 60, 3);
        for (int beat = 0; beat < kBeatsPerBar; ++beat) {
            chord(kRhythmChannel, program, bar, beat + 0.5, 0.2, keys, velocity);
        }
    }
    void powerEighths(const Bar& bar, double length, int velocity) {
        const auto keys = powerChord(bar.chord);
        for (int eighth = 0; eighth < 8; ++eighth) {
            chord(kRhythmChannel, style_.rhythmProgram, bar, eighth * 0.5, length, keys,
                  eighth % 2 == 0 ? velocity : velocity - 12);
        }
    }

    void playComp(const Bar& bar) {
        const bool chorus = full(bar);
        const bool light =
            bar.section == SongSection::Intro || bar.section == SongSection::Breakdown;
        switch (style_.comp) {
            case Comp::Skank:
                skank(bar, style_.rhythmProgram, light ? 65 : 85);
                if (style_.keysProgram >= 0) {
                    const auto keys = voicing(bar.chord, 55, 3);
                    for (int beat = 0; beat < kBeatsPerBar; ++beat) {
                        chord(kKeysChannel, style_.keysProgram, bar, beat + 0.5, 0.3, keys,
                              chorus ? 65 : 50);
                    }
                }
                break;
            case Comp::SkankThenPowerChords:
                if (chorus) {
                    powerEighths(bar, 0.45, 105);
                } else {
                    skank(bar, style_.rhythmProgram, light ? 70 : 90);
                }
                break;
            case Comp::JazzComp: {
                const auto keys = voicing(bar.chord, 53, 4);
                chord(kKeysChannel, style_.keysProgram, bar, 0, 0.8, keys, light ? 55 : 70);
                chord(kKeysChannel, style_.keysProgram, bar, 1.5, 0.4, keys, light ? 50 : 65);
                if (!light) skank(bar, style_.rhythmProgram, 70);
                break;
            }
            case Comp::StraightKeys: {
                const auto keys = voicing(bar.chord, 60, 3);
                for (int eighth = 0; eighth < 8; ++eighth) {
                    chord(kKeysChannel, style_.keysProgram, bar, eighth * 0.5, 0.45, keys,
                          (eighth % 2 == 0 ? 80 : 60) - (light ? 15 : 0));
                }
                if (chorus) {
                    playPadStrings(bar);
                    const auto strum = voicing(bar.chord, 52, 5);
                    chord(kRhythmChannel, style_.rhythmProgram, bar, 0, 1.9, strum, 75);
                    chord(kRhythmChannel, style_.rhythmProgram, bar, 2, 1.9, strum, 70);
                }
                break;
            }
            case Comp::PowerChords:
                if (style_.drums == DrumFeel::Punk) {
                    powerEighths(bar, 0.4, chorus ? 112 : 100);
                } else if (chorus) {
                    powerEighths(bar, 0.45, 108);
                } else if (light) {
                    chord(kRhythmChannel, style_.rhythmProgram, bar, 0, 3.8, powerChord(bar.chord),
                          85);
                } else {
                    powerEighths(bar, 0.2, 88);  // palm-muted verse
                }
                break;
            case Comp::Arpeggios: {
                const auto tones = voicing(bar.chord, 55, 5);
                const int order[] = {0, 1, 2, 3, 4, 3, 2, 1};
                for (int eighth = 0; eighth < 8; ++eighth) {
                    note(kRhythmChannel, style_.rhythmProgram, bar.begin + eighth * 0.5, 0.9,
                         tones[static_cast<std::size_t>(order[eighth])], light ? 60 : 72, bar.end);
                }
                chord(kKeysChannel, style_.keysProgram, bar, 0, chorus ? 3.9 : 1.9,
                      voicing(bar.chord, 50, 4), chorus ? 62 : 48);
                break;
            }
        }
    }

    void playPadStrings(const Bar& bar) {
        chord(kPadChannel, kStrings, bar, 0, kBeatsPerBar, voicing(bar.chord, 62, 3), 55);
    }

    void playHorns(const Bar& bar) {
        if (style_.hornPrograms[0] < 0) return;
        if (bar.section == SongSection::Intro || bar.section == SongSection::Breakdown) return;
        const bool chorus = full(bar);
        // Top voice highest: each horn takes one tone of a close voicing.
        const auto keys = voicing(bar.chord, 58, 3);
        auto section = [&](double at, double length, int velocity) {
            for (int h = 0; h < 3; ++h) {
                const int program = style_.hornPrograms[h];
                if (program < 0) continue;
                note(kHornChannels[h], program, bar.begin + at, length,
                     keys[static_cast<std::size_t>(2 - h)], velocity, bar.end);
            }
        };
        switch (style_.drums) {
            case DrumFeel::JazzSwing:
                if (chorus) {
                    section(0, 0.9, 90);
                    section(1.5, 0.4, 85);
                    section(3.5, 0.45, 80);
                } else {
                    section(0, 3.8, 55);
                }
                break;
            case DrumFeel::SkaPunk:
                if (chorus) {
                    section(0, 1.9, 95);
                    section(2, 1.9, 90);
                } else if (bar.index % 2 == 1) {
                    section(1.5, 0.3, 85);
                    section(3.5, 0.3, 85);
                }
                break;
            default:  // ska
                if (chorus) {
                    section(0, 1.4, 92);
                    section(2.5, 1.0, 88);
                } else if (bar.index % 4 == 3) {
                    // A short riff that leads into the next phrase.
                    for (int step = 0; step < 4; ++step) {
                        note(kHornChannels[0], style_.hornPrograms[0], bar.begin + 2 + step * 0.5,
                             0.4, chordTone(bar.chord, 3 + step) + 12, 85, bar.end);
                    }
                }
                break;
        }
    }

    void playFinalChord() {
        const TimeUs results = resultsTimeOf(level_);
        const double end = beatOfTime(results);
        if (finalBeat_ >= end) return;
        const Chord c = tonic();
        Bar bar{};
        bar.index = static_cast<int>(finalBeat_ / kBeatsPerBar);
        bar.begin = finalBeat_;
        bar.end = end;
        bar.chord = c;
        bar.section = SongSection::Final;
        const double ring = end - finalBeat_;
        hit(bar, 0, kCrash, 110);
        hit(bar, 0, kKick, 110);
        note(kBassChannel, style_.bassProgram, finalBeat_, ring, rootKey(c), 100, end);
        const auto keys =
            style_.comp == Comp::PowerChords || style_.comp == Comp::SkankThenPowerChords
                ? powerChord(c)
                : voicing(c, 55, 4);
        chord(kRhythmChannel, style_.rhythmProgram, bar, 0, ring, keys, 95);
        if (style_.keysProgram >= 0) {
            chord(kKeysChannel, style_.keysProgram, bar, 0, ring, voicing(c, 55, 4), 75);
        }
        if (style_.hornPrograms[0] >= 0) {
            const auto horn = voicing(c, 58, 3);
            for (int h = 0; h < 3; ++h) {
                if (style_.hornPrograms[h] < 0) continue;
                note(kHornChannels[h], style_.hornPrograms[h], finalBeat_, ring,
                     horn[static_cast<std::size_t>(2 - h)], 90, end);
            }
        }
        chords_.push_back({timeOfBeat(finalBeat_), results, c, SongSection::Final});
        // A pickup pad before the first whole bar, so the song sounds from its first beat.
        if (pickupBeat_ < bars_.front().begin) {
            Bar pickup{};
            pickup.begin = pickupBeat_;
            pickup.end = bars_.front().begin;
            pickup.chord = bars_.front().chord;
            chord(kPadChannel, style_.keysProgram >= 0 ? style_.keysProgram : kStrings, pickup, 0,
                  pickup.end - pickup.begin, voicing(pickup.chord, 55, 3), 40);
            chords_.insert(chords_.begin(), {timeOfBeat(pickup.begin), timeOfBeat(pickup.end),
                                             pickup.chord, SongSection::Intro});
        }
    }

    // --- the charted guitar -----------------------------------------------------------------

    const Chord& chordAt(TimeUs t) const {
        for (const ChordSpan& span : chords_) {
            if (t >= span.begin && t < span.end) return span.chord;
        }
        return t < chords_.front().begin ? chords_.front().chord : chords_.back().chord;
    }

    void playChartedGuitar() {
        const TimeUs beat = timeOfBeat(1) - timeOfBeat(0);
        for (std::size_t i = 0; i < chart_.size(); ++i) {
            const TimeUs at = targetTimeOfLaunch(chart_[i].frame);
            if (at < 0) continue;
            TimeUs length = beat;
            if (i + 1 < chart_.size()) {
                length = std::min(length, targetTimeOfLaunch(chart_[i + 1].frame) - at);
            }
            length = std::max<TimeUs>(length * 9 / 10, millis(60));
            const auto lanes = voicing(chordAt(at), style_.guitarLow, kLaneCount);
            const int key = lanes[static_cast<std::size_t>(chart_[i].lane)];
            events_.push_back({at, length, kGuitarChannel, style_.guitarProgram, key, 100});
        }
    }

    ComposedSong finish() {
        ComposedSong song;
        std::stable_sort(
            events_.begin(), events_.end(), [](const NoteEvent& a, const NoteEvent& b) {
                return std::tie(a.time, a.channel, a.note) < std::tie(b.time, b.channel, b.note);
            });
        song.score.events = std::move(events_);
        TimeUs end = resultsTimeOf(level_);
        for (const NoteEvent& e : song.score.events) end = std::max(end, e.time + e.duration);
        song.score.length = end + millis(1500);  // the last chord's release
        auto& mix = song.score.mix;
        mix[kGuitarChannel] = {120, 64, 25};
        mix[kRhythmChannel] = {82, 40, 30};
        mix[kBassChannel] = {100, 64, 10};
        mix[kKeysChannel] = {78, 88, 35};
        mix[kPadChannel] = {70, 64, 50};
        mix[kHornChannels[0]] = {80, 76, 35};
        mix[kHornChannels[1]] = {76, 56, 35};
        mix[kHornChannels[2]] = {76, 96, 35};
        mix[kDrumChannel] = {100, 64, 20};
        song.score.gainDb = kSongTrimDb[static_cast<std::size_t>(level_.number - 1)];
        song.style = &style_;
        song.bpm = grid_.bpm();
        song.chords = std::move(chords_);
        return song;
    }

    const LevelInfo& level_;
    const NoteChart& chart_;
    BeatGrid grid_;
    const SongStyle& style_;
    std::uint64_t rng_;
    std::vector<Bar> bars_;
    std::vector<ChordSpan> chords_;
    std::vector<NoteEvent> events_;
    double pickupBeat_ = 0;
    double finalBeat_ = 0;
};

}  // namespace

ComposedSong composeSong(const LevelInfo& level, const NoteChart& chart) {
    return Composer(level, chart).compose();
}

}  // namespace gira
