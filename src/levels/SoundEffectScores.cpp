#include "levels/SoundEffectScores.h"

namespace gira {

namespace {

constexpr int kCelesta = 8, kMutedGuitar = 28, kFretNoise = 120, kTrumpet = 56, kTrombone = 57;
constexpr int kKick = 35, kFloorTom = 41;

MusicScore effect(std::vector<NoteEvent> events, TimeUs length) {
    MusicScore score;
    score.events = std::move(events);
    score.length = length;
    for (auto& mix : score.mix) mix = {90, 64, 15};
    return score;
}

}  // namespace

MusicScore composeEffect(SoundEffect which) {
    switch (which) {
        case SoundEffect::Hit:
            return effect({{0, millis(70), 0, kCelesta, 96, 52}}, millis(250));
        case SoundEffect::WrongTap:
            return effect(
                {{0, millis(90), 0, kFretNoise, 60, 70}, {0, millis(60), 1, kMutedGuitar, 40, 55}},
                millis(250));
        case SoundEffect::Miss:
            return effect({{0, millis(150), kDrumChannel, 0, kKick, 75},
                           {0, millis(150), kDrumChannel, 0, kFloorTom, 50}},
                          millis(350));
        case SoundEffect::ComboBonus: {
            std::vector<NoteEvent> events;
            events.reserve(4);
            const int keys[] = {72, 76, 79, 84};
            for (int i = 0; i < 4; ++i) {
                events.push_back(
                    {millis(55) * i, millis(i == 3 ? 220 : 60), 0, kTrumpet, keys[i], 55 + 4 * i});
            }
            return effect(std::move(events), millis(600));
        }
        case SoundEffect::ComboPenalty: {
            std::vector<NoteEvent> events;
            events.reserve(4);
            const int keys[] = {58, 55, 51, 46};
            for (int i = 0; i < 4; ++i) {
                events.push_back(
                    {millis(80) * i, millis(i == 3 ? 260 : 90), 0, kTrombone, keys[i], 60});
            }
            return effect(std::move(events), millis(700));
        }
    }
    return {};
}

}  // namespace gira
