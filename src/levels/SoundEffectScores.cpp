#include "levels/SoundEffectScores.h"

namespace gira {

namespace {

constexpr int kCelesta = 8, kMutedGuitar = 28, kTimpani = 47, kFretNoise = 120, kTrumpet = 56,
              kTrombone = 57;
constexpr int kFloorTom = 41;

// `trimDb` brings the effect (the mixer plays it as rendered) to its loudness: the hit and the
// miss to a momentary -13.5 LUFS, the wrong tap (the peakiest) to -14, 6 dB and more above the
// loudest moments of the songs (-23 LUFS integrated, -20.1 short-term at most), with the song
// and the effect together under full scale; the combo sounds to -16 LUFS. Measured with the
// Debian soundfont by tests/audio/MixLoudnessTest.cpp, which prints the figures.
MusicScore effect(std::vector<NoteEvent> events, TimeUs length, double trimDb) {
    MusicScore score;
    score.events = std::move(events);
    score.length = length;
    score.gainDb = trimDb;
    for (auto& mix : score.mix) mix = {90, 64, 15};
    return score;
}

}  // namespace

MusicScore composeEffect(SoundEffect which) {
    switch (which) {
        case SoundEffect::Hit:
            return effect({{0, millis(70), 0, kCelesta, 96, 52}}, millis(250), 23.03);
        case SoundEffect::WrongTap:
            // Fret noise over a muted strum: few sharp peaks for its loudness.
            return effect(
                {{0, millis(90), 0, kFretNoise, 60, 40}, {0, millis(80), 1, kMutedGuitar, 40, 90}},
                millis(250), 13.90);
        case SoundEffect::Miss:
            // A low timpani thud with a soft floor tom: loud without a kick drum's spike.
            return effect({{0, millis(250), 0, kTimpani, 40, 100},
                           {0, millis(150), kDrumChannel, 0, kFloorTom, 40}},
                          millis(350), 11.01);
        case SoundEffect::ComboBonus: {
            std::vector<NoteEvent> events;
            events.reserve(4);
            const int keys[] = {72, 76, 79, 84};
            for (int i = 0; i < 4; ++i) {
                events.push_back(
                    {millis(55) * i, millis(i == 3 ? 220 : 60), 0, kTrumpet, keys[i], 55 + 4 * i});
            }
            return effect(std::move(events), millis(600), 13.72);
        }
        case SoundEffect::ComboPenalty: {
            std::vector<NoteEvent> events;
            events.reserve(4);
            const int keys[] = {58, 55, 51, 46};
            for (int i = 0; i < 4; ++i) {
                events.push_back(
                    {millis(80) * i, millis(i == 3 ? 260 : 90), 0, kTrombone, keys[i], 60});
            }
            return effect(std::move(events), millis(700), 20.36);
        }
    }
    return {};
}

}  // namespace gira
