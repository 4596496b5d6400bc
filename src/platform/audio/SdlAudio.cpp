#include "platform/audio/SdlAudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/FreedMemory.h"
#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {

namespace {

TimeUs hostNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The output's latency model, from what SDL reports: the driver's name and the buffer it gave
// us. SDL's disk and dummy drivers write what they are handed at once and keep no queue; a sound
// card still holds about one buffer when it asks for the next. (SDL 2 reports no latency of the
// card itself: what remains is the player's audio offset.)
struct OutputModel {
    std::int64_t latencyFrames;
    PlaybackClock::Device device;
};
OutputModel outputModel(const char* driver, int bufferFrames) {
    if (driver != nullptr &&
        (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return {0, PlaybackClock::Device::Unqueued};
    }
    return {bufferFrames, PlaybackClock::Device::Queued};
}

}  // namespace

SdlAudio::SdlAudio(SdlAudioOptions options) : options_(std::move(options)) {
    const SoundfontChoice font = findSoundfont(options_.soundfont);
    if (!font.path) {
        problem_ = font.problem;
        return;
    }
    // Only the file's header is read here: a synth and its samples take tens of milliseconds,
    // which the window's first frame does not wait for (see effectRenderer()).
    if (!SynthRenderer::isSoundfont(*font.path)) {
        problem_ = "soundfont " + *font.path + " is not a SoundFont; the game plays silently";
        return;
    }
    soundfont_ = *font.path;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem_ = std::string("no audio (") + SDL_GetError() + "); the game plays silently";
        return;
    }
    sdlStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = static_cast<Uint16>(options_.bufferFrames);
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        problem_ = std::string("no audio device (") + SDL_GetError() + "); the game plays silently";
        return;
    }
    const OutputModel model = outputModel(SDL_GetCurrentAudioDriver(), have.samples);
    mixer_.setDevice(model.latencyFrames, model.device);
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::prepareSong(const std::string& name, const MusicScore& score) {
    if (!available()) return;
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->name != name) continue;
        if (it->song->score() == score) {
            cache_.splice(cache_.begin(), cache_, it);
            return;
        }
        cache_.erase(it);
        break;
    }
    cache_.push_front({name, std::make_shared<SongStream>(soundfont_, score)});
    while (cache_.size() > std::max<std::size_t>(options_.cachedSongs, 1)) cache_.pop_back();
}

std::shared_ptr<SongStream> SdlAudio::cachedSong(const std::string& name) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->name == name) {
            cache_.splice(cache_.begin(), cache_, it);
            return it->song;
        }
    }
    return nullptr;
}

void SdlAudio::playSong(const std::string& name) {
    if (!available()) return;
    switchSong(cachedSong(name));
}

void SdlAudio::playLoop(const std::string& name) {
    if (!available()) return;
    switchSong(cachedSong(name), true);
}

void SdlAudio::stopSong() {
    if (!available()) return;
    switchSong(nullptr);
}

void SdlAudio::switchSong(std::shared_ptr<SongStream> song, bool loop) {
    std::shared_ptr<SongStream> previous;
    SDL_LockAudioDevice(device_);
    previous = std::move(current_);
    if (previous && previous != song) previous->park();
    current_ = std::move(song);
    if (current_) current_->rewind(loop);
    mixer_.play(current_, loop);
    SDL_UnlockAudioDevice(device_);
    // `previous` is released here, outside the device lock.
}

std::optional<TimeUs> SdlAudio::songPosition() const {
    if (!available()) return std::nullopt;
    return mixer_.position(hostNow());
}

std::int64_t SdlAudio::framesHandedOver() const {
    if (!available()) return 0;
    SDL_LockAudioDevice(device_);
    const std::int64_t frames = mixer_.framesHandedOver();
    SDL_UnlockAudioDevice(device_);
    return frames;
}

std::shared_ptr<SongStream> SdlAudio::preparedSong(const std::string& name) const {
    for (const auto& entry : cache_) {
        if (entry.name == name) return entry.song;
    }
    return nullptr;
}

SynthRenderer* SdlAudio::effectRenderer() {
    // Tried once: a soundfont whose header looked right but whose samples do not load leaves
    // the effects silent instead of paying for a failed load on every effect.
    if (!effectRenderer_ && !effectRendererTried_) {
        effectRendererTried_ = true;
        std::string problem;
        effectRenderer_ = SynthRenderer::open(soundfont_, problem, SynthRenderer::Reverb::Off);
    }
    return effectRenderer_.get();
}

void SdlAudio::prepareEffect(SoundEffect effect, const MusicScore& score) {
    if (!available()) return;
    SynthRenderer* renderer = effectRenderer();
    auto sound = std::make_shared<const std::vector<std::int16_t>>(
        renderer != nullptr ? renderer->renderAll(score) : std::vector<std::int16_t>());
    SDL_LockAudioDevice(device_);
    mixer_.effects().setSound(effect, std::move(sound));
    SDL_UnlockAudioDevice(device_);
    // Effects are prepared once, at the start: the synth is not kept for the rest of the run.
    effectPrepared_[static_cast<std::size_t>(effect)] = true;
    if (std::all_of(effectPrepared_.begin(), effectPrepared_.end(), [](bool p) { return p; })) {
        effectRenderer_.reset();
        returnFreedMemory();
    }
}

void SdlAudio::playEffect(SoundEffect effect) {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    mixer_.effects().play(effect);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stopAll() {
    if (!available()) return;
    stopSong();
    SDL_LockAudioDevice(device_);
    mixer_.effects().stopAll();
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setVolumes(float music, float effects) {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    mixer_.setVolumes(std::clamp(music, 0.0f, 1.0f), std::clamp(effects, 0.0f, 1.0f));
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->mixer_.mix(
        hostNow(), reinterpret_cast<std::int16_t*>(stream),
        length / static_cast<int>(sizeof(std::int16_t) * kOutputChannels));
}

}  // namespace gira
