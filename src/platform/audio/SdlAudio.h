// The game's audio on an SDL audio device: songs rendered by FluidSynth a few seconds ahead of
// where they play (SongStream) and kept per name, effects mixed over them in the device
// callback, and the played sample count as the song's clock. Without a soundfont or a device it
// stays silent and says why in problem(). Opening it is quick: no synth is loaded until the
// first song or effect is prepared.
#pragma once

#include <SDL.h>

#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/audio/SongMixer.h"
#include "platform/audio/SongStream.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {

struct SdlAudioOptions {
    std::string soundfont;    // empty: search the standard places (see Soundfont.h)
    int bufferFrames = 1024;  // per device callback
    // Songs kept prepared (a ring of samples each, the start of the song while it does not
    // play): the menus' theme and the level's song.
    std::size_t cachedSongs = 2;
};

class SdlAudio final : public Audio {
  public:
    explicit SdlAudio(SdlAudioOptions options = {});
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool available() const override { return device_ != 0; }
    std::string problem() const override { return problem_; }
    void prepareSong(const std::string& name, const MusicScore& score) override;
    void playSong(const std::string& name) override;
    void playLoop(const std::string& name) override;
    void stopSong() override;
    std::optional<TimeUs> songPosition() const override;
    void prepareEffect(SoundEffect effect, const MusicScore& score) override;
    void playEffect(SoundEffect effect) override;
    void stopAll() override;
    void setVolumes(float music, float effects) override;

    // Song frames handed to the device so far (the raw count behind songPosition()).
    std::int64_t framesHandedOver() const;
    // The prepared song under `name`, for tests; nothing when there is none.
    std::shared_ptr<SongStream> preparedSong(const std::string& name) const;

  private:
    struct CacheEntry {
        std::string name;
        std::shared_ptr<SongStream> song;
    };
    static void callback(void* self, Uint8* stream, int length);
    // The song the callback plays from its start from now on (none: silence). The previous song
    // is released outside the lock.
    void switchSong(std::shared_ptr<SongStream> song, bool loop = false);
    std::shared_ptr<SongStream> cachedSong(const std::string& name);
    // The synth effects are rendered with, opened when the first is prepared and closed when
    // every effect has its sound.
    SynthRenderer* effectRenderer();

    std::string problem_;
    std::string soundfont_;
    SdlAudioOptions options_;
    SDL_AudioDeviceID device_ = 0;
    bool sdlStarted_ = false;
    std::list<CacheEntry> cache_;  // most recently used first
    std::unique_ptr<SynthRenderer> effectRenderer_;
    bool effectRendererTried_ = false;
    std::array<bool, kSoundEffectCount> effectPrepared_{};

    // Shared with the callback, under the device lock.
    std::shared_ptr<SongStream> current_;
    SongMixer mixer_;
};

}  // namespace gira
