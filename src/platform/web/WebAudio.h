// The game's audio in a browser: the songs and effects were rendered when the page was built
// (the same composer and synth as on the desktop) and compressed to Ogg Vorbis. Effects come
// with the page's files; a song is fetched from the page's folder when its level is prepared
// and decoded in place. Everything is mixed in the SDL audio callback. The song's clock is the
// audio context's own: each callback's buffer is placed where the context will play it, and the
// context's output timestamp says when that is heard on the page's clock (performance.now(), the
// clock of the events' own stamps), so a touch and the song meet on one time base. While a song
// is still on its way the clock waits at its start.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AssetFiles.h"
#include "platform/Audio.h"
#include "platform/DebugLog.h"
#include "platform/audio/OutputClock.h"
#include "platform/audio/SongMixer.h"

namespace gira {

// Ogg Vorbis bytes to interleaved 16-bit stereo at the game's rate; empty (and `error` set)
// when they are not such a file.
std::vector<std::int16_t> decodeOggStereo(const std::string& bytes, std::string& error);

class WebAudio final : public Audio {
  public:
    // `songBase`: the address folder the songs are fetched from ("songs/" beside the page);
    // `files`: where the effects are ("sounds/<name>.ogg").
    WebAudio(std::string songBase, const AssetFiles& files, DebugLog& log);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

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

    // The fetch's answer for song `name` (called from the fetch callbacks).
    void songArrived(const std::string& name, const std::string& bytes, const std::string& error);

  private:
    // A song decoded whole; until it has arrived its clock stays at the start.
    struct Song final : SongSource {
        bool ready = false;  // fetched and decoded (or failed: plays as silence)
        bool loop = false;
        std::vector<std::int16_t> pcm;
        std::int64_t totalFrames() const override;
        std::int64_t read(std::int64_t from, float* out, std::int64_t frames) override;
    };
    static void callback(void* self, Uint8* stream, int length);
    void start(const std::string& name, bool loop);

    std::string songBase_;
    const AssetFiles& files_;
    DebugLog& log_;
    std::string problem_;
    bool audioStarted_ = false;  // SDL's audio subsystem, started by this
    SDL_AudioDeviceID device_ = 0;
    std::map<std::string, std::shared_ptr<Song>> songs_;
    SongMixer mixer_;  // under the device lock
    // Where the current song plays on the audio context's clock, and when that is heard (read
    // with each position: mutable). Unused when the page's audio cannot say (mixer_'s clock then).
    mutable OutputClock output_{kSampleRate};
    bool placed_ = false;          // the context's callbacks say where their buffers play
    std::int64_t handedOver_ = 0;  // frames handed to SDL since the device opened
};

}  // namespace gira
