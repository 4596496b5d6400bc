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

// The disk and dummy drivers consume what they are handed at once; a sound card still holds
// about one buffer when it asks for the next.
std::int64_t latencyOf(const char* driver, int bufferFrames) {
    if (driver != nullptr &&
        (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return 0;
    }
    return bufferFrames;
}

}  // namespace

SdlAudio::SdlAudio(SdlAudioOptions options) : options_(std::move(options)), clock_(kSampleRate, 0) {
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
    clock_ = PlaybackClock(kSampleRate, latencyOf(SDL_GetCurrentAudioDriver(), have.samples));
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
    loop_ = loop;
    songFrame_ = 0;
    {
        std::lock_guard<std::mutex> lock(clockMutex_);
        clock_.reset();
    }
    SDL_UnlockAudioDevice(device_);
    // `previous` is released here, outside the device lock.
}

std::optional<TimeUs> SdlAudio::songPosition() const {
    if (!available()) return std::nullopt;
    std::lock_guard<std::mutex> lock(clockMutex_);
    return clock_.position(hostNow());
}

std::int64_t SdlAudio::framesHandedOver() const {
    if (!available()) return 0;
    SDL_LockAudioDevice(device_);
    const std::int64_t frames = songFrame_;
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
    effects_.setSound(effect, std::move(sound));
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
    effects_.play(effect);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stopAll() {
    if (!available()) return;
    stopSong();
    SDL_LockAudioDevice(device_);
    effects_.stopAll();
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setVolumes(float music, float effects) {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    musicVolume_ = std::clamp(music, 0.0f, 1.0f);
    effects_.setVolume(std::clamp(effects, 0.0f, 1.0f));
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->mix(
        reinterpret_cast<std::int16_t*>(stream),
        length / static_cast<int>(sizeof(std::int16_t) * kOutputChannels));
}

void SdlAudio::mix(std::int16_t* out, int frames) {
    const TimeUs now = hostNow();
    const auto samples = static_cast<std::size_t>(frames) * kOutputChannels;
    scratch_.assign(samples, 0.0f);
    if (current_) {
        const std::int64_t before = songFrame_;
        const std::int64_t total = current_->totalFrames();
        std::int64_t advance = frames;
        // Where the worker has not rendered yet the clock waits for it; past the end of a song
        // that does not loop it runs on.
        if (loop_ && total > 0) {
            advance = current_->read(before, scratch_.data(), frames);
        } else if (before < total) {
            const std::int64_t want = std::min<std::int64_t>(frames, total - before);
            const std::int64_t got = current_->read(before, scratch_.data(), want);
            if (got < want) advance = got;
        }
        songFrame_ += advance;
        std::lock_guard<std::mutex> lock(clockMutex_);
        clock_.onCallback(now, before, advance);
    }
    if (musicVolume_ < 1.0f) {
        for (float& sample : scratch_) sample *= musicVolume_;
    }
    effects_.mixInto(scratch_.data(), static_cast<std::size_t>(frames));
    toDeviceSamples(scratch_.data(), out, samples);
}

}  // namespace gira
