#include "platform/audio/SdlAudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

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
    std::string problem;
    effectRenderer_ = SynthRenderer::open(*font.path, problem, SynthRenderer::Reverb::Off);
    if (!effectRenderer_) {
        problem_ = problem;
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
    cache_.push_front({name, std::make_shared<RenderedSong>(soundfont_, score)});
    while (cache_.size() > std::max<std::size_t>(options_.cachedSongs, 1)) cache_.pop_back();
}

std::shared_ptr<RenderedSong> SdlAudio::cachedSong(const std::string& name) {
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
    switchSong(cachedSong(name), true);
}

void SdlAudio::playLoop(const std::string& name) {
    if (!available()) return;
    switchSong(cachedSong(name), true, true);
}

void SdlAudio::stopSong() {
    if (!available()) return;
    switchSong(nullptr, false);
}

void SdlAudio::switchSong(std::shared_ptr<RenderedSong> song, bool fromStart, bool loop) {
    std::shared_ptr<RenderedSong> previous;
    SDL_LockAudioDevice(device_);
    previous = std::move(current_);
    current_ = std::move(song);
    loop_ = loop;
    if (fromStart) songFrame_ = 0;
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

std::shared_ptr<RenderedSong> SdlAudio::preparedSong(const std::string& name) const {
    for (const auto& entry : cache_) {
        if (entry.name == name) return entry.song;
    }
    return nullptr;
}

void SdlAudio::prepareEffect(SoundEffect effect, const MusicScore& score) {
    if (!available()) return;
    auto pcm = std::make_shared<const std::vector<std::int16_t>>(effectRenderer_->renderAll(score));
    SDL_LockAudioDevice(device_);
    effects_[static_cast<std::size_t>(effect)].swap(pcm);
    for (Voice& voice : voices_) {
        if (voice.effect == static_cast<int>(effect)) voice.effect = -1;
    }
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::playEffect(SoundEffect effect) {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    const auto index = static_cast<std::size_t>(effect);
    if (effects_[index]) {
        // A free voice, else the one furthest through its sound.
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
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stopAll() {
    if (!available()) return;
    stopSong();
    SDL_LockAudioDevice(device_);
    for (Voice& voice : voices_) voice.effect = -1;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::copyLooped(float* out, std::int64_t frames) const {
    const std::int64_t total = current_->totalFrames();
    std::int64_t at = songFrame_ % total;
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min(frames - done, total - at);
        const std::int16_t* from = current_->samples() + at * kOutputChannels;
        for (std::int64_t i = 0; i < n * kOutputChannels; ++i) {
            out[(done * kOutputChannels) + i] = from[i];
        }
        done += n;
        at = (at + n) % total;
    }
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
        const std::int64_t ready = current_->readyFrames();
        std::int64_t advance = frames;
        if (loop_ && total > 0 && ready == total) {
            copyLooped(scratch_.data(), frames);
        } else if (before < total) {
            const std::int64_t copy = std::min<std::int64_t>(frames, ready - before);
            const std::int16_t* from = current_->samples() + before * kOutputChannels;
            for (std::int64_t i = 0; i < copy * kOutputChannels; ++i) {
                scratch_[static_cast<std::size_t>(i)] = from[i];
            }
            // Past the rendered part the clock waits for the worker; past the end it runs on.
            if (ready < total) advance = copy;
        }
        songFrame_ += advance;
        std::lock_guard<std::mutex> lock(clockMutex_);
        clock_.onCallback(now, before, advance);
    }
    for (Voice& voice : voices_) {
        if (voice.effect < 0) continue;
        const auto& pcm = effects_[static_cast<std::size_t>(voice.effect)];
        if (!pcm) {
            voice.effect = -1;
            continue;
        }
        const std::size_t left = pcm->size() / kOutputChannels - voice.frame;
        const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(frames));
        const std::int16_t* from = pcm->data() + voice.frame * kOutputChannels;
        for (std::size_t i = 0; i < n * kOutputChannels; ++i) scratch_[i] += kEffectGain * from[i];
        voice.frame += n;
        if (voice.frame * kOutputChannels >= pcm->size()) voice.effect = -1;
    }
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] =
            static_cast<std::int16_t>(std::lrint(std::clamp(scratch_[i], -32768.0f, 32767.0f)));
    }
}

}  // namespace gira
