#include "platform/audio/EffectMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/SynthRenderer.h"

namespace gira {

void EffectMixer::setSound(SoundEffect effect, Sound sound) {
    const int index = static_cast<int>(effect);
    sounds_[static_cast<std::size_t>(index)] = std::move(sound);
    for (Voice& voice : voices_) {
        if (voice.effect == index) voice.effect = -1;
    }
}

bool EffectMixer::hasSound(SoundEffect effect) const {
    const Sound& sound = sounds_[static_cast<std::size_t>(effect)];
    return sound && sound->size() >= kOutputChannels;
}

void EffectMixer::play(SoundEffect effect) {
    if (!hasSound(effect)) return;
    Voice* chosen = &voices_[0];
    for (Voice& voice : voices_) {
        if (voice.effect < 0) {
            chosen = &voice;
            break;
        }
        if (voice.frame > chosen->frame) chosen = &voice;
    }
    *chosen = {static_cast<int>(effect), 0};
}

void EffectMixer::stopAll() {
    for (Voice& voice : voices_) voice.effect = -1;
}

void EffectMixer::mixInto(float* out, std::size_t frames) {
    for (Voice& voice : voices_) {
        if (voice.effect < 0) continue;
        const std::vector<std::int16_t>& pcm = *sounds_[static_cast<std::size_t>(voice.effect)];
        const std::size_t length = pcm.size() / kOutputChannels;
        const std::size_t n = std::min(length - voice.frame, frames);
        const std::int16_t* from = pcm.data() + voice.frame * kOutputChannels;
        for (std::size_t i = 0; i < n * kOutputChannels; ++i) out[i] += volume_ * from[i];
        voice.frame += n;
        if (voice.frame >= length) voice.effect = -1;
    }
}

std::size_t EffectMixer::sounding() const {
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(),
                                                  [](const Voice& v) { return v.effect >= 0; }));
}

void toDeviceSamples(const float* mix, std::int16_t* out, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(mix[i], -32768.0f, 32767.0f)));
    }
}

}  // namespace gira
