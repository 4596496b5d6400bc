// The game's audio on an SDL audio device: songs rendered ahead by FluidSynth and cached per
// name, effects mixed over them in the device callback, and the played sample count as the
// song's clock. Without a soundfont or a device it stays silent and says why in problem().
#pragma once

#include <SDL.h>

#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/audio/PlaybackClock.h"
#include "platform/audio/RenderedSong.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {

struct SdlAudioOptions {
    std::string soundfont;    // empty: search the standard places (see Soundfont.h)
    int bufferFrames = 1024;  // per device callback
    // Rendered songs kept in memory (up to 26 MB each): the menus' theme and the level's song,
    // so a level's retry and the way back to the menus render nothing again.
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

    // Song frames handed to the device so far (the raw count behind songPosition()).
    std::int64_t framesHandedOver() const;
    // The prepared song under `name`, for tests; nothing when there is none.
    std::shared_ptr<RenderedSong> preparedSong(const std::string& name) const;

    // Effects sound at this share of their rendered level, under the music.
    static constexpr float kEffectGain = 0.6f;

  private:
    struct Voice {
        int effect = -1;
        std::size_t frame = 0;
    };
    struct CacheEntry {
        std::string name;
        std::shared_ptr<RenderedSong> song;
    };
    static void callback(void* self, Uint8* stream, int length);
    void mix(std::int16_t* out, int frames);
    // The song the callback plays from now on (none: silence), and a fresh playback clock;
    // `fromStart` counts its frames from 0. The previous song is released outside the lock.
    void switchSong(std::shared_ptr<RenderedSong> song, bool fromStart, bool loop = false);
    std::shared_ptr<RenderedSong> cachedSong(const std::string& name);
    // Copies `frames` of a looping song from `songFrame_` on, wrapping at its end.
    void copyLooped(float* out, std::int64_t frames) const;

    std::string problem_;
    std::string soundfont_;
    SdlAudioOptions options_;
    SDL_AudioDeviceID device_ = 0;
    bool sdlStarted_ = false;
    std::list<CacheEntry> cache_;  // most recently used first
    std::unique_ptr<SynthRenderer> effectRenderer_;

    // Shared with the callback, under the device lock.
    std::shared_ptr<RenderedSong> current_;
    std::int64_t songFrame_ = 0;
    bool loop_ = false;
    std::array<std::shared_ptr<const std::vector<std::int16_t>>, kSoundEffectCount> effects_{};
    std::array<Voice, 8> voices_{};
    std::vector<float> scratch_;

    // The callback's clock readings, under their own lock (read from the game thread).
    mutable std::mutex clockMutex_;
    PlaybackClock clock_;
};

}  // namespace gira
