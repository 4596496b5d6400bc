// The game's sound effects as short scores, quieter than any song: a bright pluck for a hit, a
// muted scrape for a wrong tap, a low thud for a miss, a rising flourish for a combo bonus and a
// falling one for a combo penalty.
#pragma once

#include "platform/Audio.h"
#include "platform/MusicScore.h"

namespace gira {

MusicScore composeEffect(SoundEffect effect);

}  // namespace gira
