// What an audio back end's device callback plays: the current song, read from wherever its
// samples are (rendered ahead, decoded whole), the effects' voices over it, and the clock of what
// was handed over. The desktop's and the browser's audio share it; its owner calls play(),
// effects() and mix() under the audio device's lock, and position() from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/Time.h"
#include "platform/audio/EffectMixer.h"
#include "platform/audio/PlaybackClock.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {

// A song's samples as the callback reads them.
class SongSource {
  public:
    virtual ~SongSource() = default;
    // The song's length in frames; a song whose length is not known yet (not loaded) says so
    // with a length it never reaches.
    virtual std::int64_t totalFrames() const = 0;
    // Copies the frames from `from` on that are there, at most `frames`, into `out` (two
    // samples a frame) and returns how many. A looping song's positions go on past its end.
    virtual std::int64_t read(std::int64_t from, float* out, std::int64_t frames) = 0;
};

class SongMixer {
  public:
    // The device's latency model (see PlaybackClock); a fresh clock.
    void setDevice(std::int64_t latencyFrames, PlaybackClock::Device device);
    // Plays `song` from its start from now on (none: silence), looping at its end or not, with
    // a fresh clock.
    void play(std::shared_ptr<SongSource> song, bool loop);
    const std::shared_ptr<SongSource>& song() const { return song_; }
    EffectMixer& effects() { return effects_; }
    // The player's loudness of the music and of the effects, each 0..1 of the mix as made.
    void setVolumes(float music, float effects) {
        musicVolume_ = music;
        effects_.setVolume(effects);
    }
    // Song frames handed to the device so far.
    std::int64_t framesHandedOver() const { return frame_; }

    // One device buffer of `frames` frames at host time `now`. Where the song's samples are not
    // there yet the clock waits for them; past the end of a song that does not loop it runs on.
    void mix(TimeUs now, std::int16_t* out, int frames);

    // The heard position of the song at host time `host` (PlaybackClock); none before the
    // first buffer of the song.
    std::optional<TimeUs> position(TimeUs host) const;

  private:
    std::shared_ptr<SongSource> song_;
    bool loop_ = false;
    std::int64_t frame_ = 0;
    EffectMixer effects_;
    float musicVolume_ = 1.0f;
    std::vector<float> scratch_;
    mutable std::mutex clockMutex_;  // the clock is read from the game's thread
    PlaybackClock clock_{kSampleRate, 0};
};

}  // namespace gira
