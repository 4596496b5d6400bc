// Names of the sound files a build renders ahead of time (the web page's songs and effects):
// songs are "<LevelKey>.ogg", effects "<name>.ogg" with the names below.
#pragma once

#include "platform/Audio.h"

namespace gira {

constexpr const char* soundEffectFileName(SoundEffect effect) {
    switch (effect) {
        case SoundEffect::Hit:
            return "hit";
        case SoundEffect::WrongTap:
            return "wrong-tap";
        case SoundEffect::Miss:
            return "miss";
        case SoundEffect::ComboBonus:
            return "combo-bonus";
        case SoundEffect::ComboPenalty:
            return "combo-penalty";
    }
    return "unknown";
}

}  // namespace gira
