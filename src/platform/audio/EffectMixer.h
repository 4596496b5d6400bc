// The sound effects' voices, mixed over the music in an audio callback: each effect is a short
// rendered sound, and playing one takes a voice (a free one, else the one furthest through its
// sound). Used by the desktop's and the browser's audio alike; not locked itself (its owner calls
// it under the audio device's lock).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"

namespace gira {

class EffectMixer {
  public:
    using Sound = std::shared_ptr<const std::vector<std::int16_t>>;  // interleaved stereo
    static constexpr std::size_t kVoices = 8;

    // The sound of `effect` from now on (none or empty: it is silent); voices still sounding
    // the old one stop.
    void setSound(SoundEffect effect, Sound sound);
    bool hasSound(SoundEffect effect) const;
    // Starts `effect` from its beginning on a voice; nothing when it has no sound.
    void play(SoundEffect effect);
    void stopAll();
    // Adds the sounding voices' next `frames` into `out` (interleaved stereo), each at its rendered
    // level (an effect's loudness is set by its score), and moves them on.
    void mixInto(float* out, std::size_t frames);
    // Voices sounding now.
    std::size_t sounding() const;
    // The player's loudness of the effects, 0..1 of their rendered level.
    void setVolume(float volume) { volume_ = volume; }

  private:
    struct Voice {
        int effect = -1;
        std::size_t frame = 0;
    };
    std::array<Sound, kSoundEffectCount> sounds_{};
    std::array<Voice, kVoices> voices_{};
    float volume_ = 1.0f;
};

// The mix as the device's 16-bit samples: rounded, and clipped at full scale.
void toDeviceSamples(const float* mix, std::int16_t* out, std::size_t samples);

}  // namespace gira
