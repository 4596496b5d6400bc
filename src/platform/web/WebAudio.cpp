#include "platform/web/WebAudio.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/SoundFiles.h"
#include "platform/audio/SynthRenderer.h"

#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include "stb/stb_vorbis.h"

namespace gira {

namespace {

TimeUs hostNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WebAudio* liveAudio = nullptr;

// clang-format off
// The page's audio context at the game's own rate, made before SDL opens its device so that SDL
// takes it (no resampling: each of SDL's buffers is one of the context's).
EM_JS(void, giraMakeAudioContext, (int rate), {
    var sdl = Module['SDL2'] = Module['SDL2'] || {};
    if (sdl.audioContext) return;
    try {
        sdl.audioContext = new AudioContext({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
        // (SDL makes one at the device's rate)
    }
});

// Notes, for each buffer the context asks of SDL's script processor, where on the context's clock
// it will play (its playbackTime) and how many of the context's frames came before it; true when
// the processor is there to be watched.
EM_JS(int, giraWatchAudioBuffers, (), {
    var audio = Module['SDL2'] && Module['SDL2'].audio;
    var node = audio && audio.scriptProcessorNode;
    if (!node || !node.onaudioprocess) return 0;
    var fill = node.onaudioprocess;
    audio.giraFrames = 0;
    node.onaudioprocess = function(e) {
        audio.giraPlaysAt = e.playbackTime;
        fill(e);
        audio.giraFrames += e.outputBuffer.length;
    };
    return 1;
});

// Where the first of the next `handed` frames SDL takes (at the game's `rate`) plays on the
// context's clock, in seconds: the current buffer's playback time, after what SDL still holds
// from before it. -1 outside a watched buffer.
EM_JS(double, giraBufferPlaysAt, (double handed, int rate), {
    var sdl = Module['SDL2'], audio = sdl && sdl.audio;
    if (!audio || audio.giraPlaysAt === undefined) return -1;
    var contextRate = sdl.audioContext.sampleRate;
    var held = Math.max(0, handed - audio.giraFrames * rate / contextRate);
    return audio.giraPlaysAt + held / rate;
});

// The moment of the context's clock heard now (seconds): its output timestamp (what the speakers
// play at a moment of performance.now(), the output's latency counted in) carried to now; without
// one, its rendering time less its latencies. -1 while the context is not running.
EM_JS(double, giraHeardNow, (), {
    var context = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!context || context.state !== 'running') return -1;
    if (context.getOutputTimestamp) {
        var stamp = context.getOutputTimestamp();
        if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
            return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        }
    }
    return context.currentTime - (context.baseLatency || 0) - (context.outputLatency || 0);
});
// clang-format on

struct SongFetch {
    std::string name;
};

void songFetched(emscripten_fetch_t* fetch) {
    auto* job = static_cast<SongFetch*>(fetch->userData);
    std::string bytes, error;
    if (fetch->status >= 200 && fetch->status <= 299) {
        bytes.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    } else {
        error = "HTTP status " + std::to_string(fetch->status);
    }
    if (liveAudio != nullptr) liveAudio->songArrived(job->name, bytes, error);
    delete job;
    emscripten_fetch_close(fetch);
}

void songFailed(emscripten_fetch_t* fetch) {
    auto* job = static_cast<SongFetch*>(fetch->userData);
    if (liveAudio != nullptr) {
        liveAudio->songArrived(job->name, "",
                               fetch->status == 0 ? std::string("no reply")
                                                  : "HTTP status " + std::to_string(fetch->status));
    }
    delete job;
    emscripten_fetch_close(fetch);
}

}  // namespace

std::vector<std::int16_t> decodeOggStereo(const std::string& bytes, std::string& error) {
    int channels = 0, rate = 0;
    short* samples = nullptr;
    const int frames =
        stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()), &channels, &rate, &samples);
    std::vector<std::int16_t> pcm;
    if (frames < 0 || samples == nullptr) {
        error = "not an Ogg Vorbis file";
    } else if (channels != kOutputChannels || rate != kSampleRate) {
        error = "Ogg file of " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                " Hz, not stereo at " + std::to_string(kSampleRate);
    } else {
        pcm.assign(samples, samples + static_cast<std::size_t>(frames) * kOutputChannels);
    }
    std::free(samples);
    return pcm;
}

WebAudio::WebAudio(std::string songBase, const AssetFiles& files, DebugLog& log)
    : songBase_(std::move(songBase)), files_(files), log_(log) {
    liveAudio = this;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = &WebAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The page's audio context is made here; it starts playing with the first gesture.
    giraMakeAudioContext(kSampleRate);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem_ = std::string("no audio (") + SDL_GetError() + "); the game plays silently";
        return;
    }
    audioStarted_ = true;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        problem_ = std::string("no audio device (") + SDL_GetError() + "); the game plays silently";
        return;
    }
    // The page's audio context asks one buffer ahead of what is heard.
    mixer_.setDevice(have.samples, PlaybackClock::Device::Queued);
    placed_ = giraWatchAudioBuffers() != 0;
    SDL_PauseAudioDevice(device_, 0);
}

WebAudio::~WebAudio() {
    if (liveAudio == this) liveAudio = nullptr;
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void WebAudio::prepareSong(const std::string& name, const MusicScore&) {
    if (!available() || songs_.count(name) != 0) return;
    songs_[name] = std::make_shared<Song>();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = new SongFetch{name};
    attr.onsuccess = songFetched;
    attr.onerror = songFailed;
    if (emscripten_fetch(&attr, (songBase_ + name + ".ogg").c_str()) == nullptr) {
        delete static_cast<SongFetch*>(attr.userData);
        songArrived(name, "", "could not start the fetch");
    }
}

void WebAudio::songArrived(const std::string& name, const std::string& bytes,
                           const std::string& error) {
    auto it = songs_.find(name);
    if (it == songs_.end()) return;
    std::string problem = error;
    std::vector<std::int16_t> pcm;
    if (problem.empty()) pcm = decodeOggStereo(bytes, problem);
    if (!problem.empty()) log_.notice("audio: song " + name + " plays silently: " + problem);
    SDL_LockAudioDevice(device_);
    it->second->pcm = std::move(pcm);
    it->second->ready = true;
    SDL_UnlockAudioDevice(device_);
}

void WebAudio::playSong(const std::string& name) {
    start(name, false);
}

void WebAudio::playLoop(const std::string& name) {
    start(name, true);
}

void WebAudio::start(const std::string& name, bool loop) {
    if (!available()) return;
    auto it = songs_.find(name);
    SDL_LockAudioDevice(device_);
    std::shared_ptr<Song> song = it == songs_.end() ? nullptr : it->second;
    if (song) song->loop = loop;
    mixer_.play(std::move(song), loop);
    output_.reset();
    SDL_UnlockAudioDevice(device_);
}

void WebAudio::stopSong() {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    mixer_.play(nullptr, false);
    output_.reset();
    SDL_UnlockAudioDevice(device_);
}

std::optional<TimeUs> WebAudio::songPosition() const {
    if (!available()) return std::nullopt;
    if (placed_) {
        const double heard = giraHeardNow();
        const TimeUs host = hostNow();
        if (heard >= 0) output_.onOutputStamp(std::llround(heard * kMicrosPerSecond), host);
        if (output_.stamped()) return output_.position(host);
    }
    return mixer_.position(hostNow());
}

void WebAudio::prepareEffect(SoundEffect effect, const MusicScore&) {
    if (!available()) return;
    const std::string file = std::string("sounds/") + soundEffectFileName(effect) + ".ogg";
    std::string problem = "missing";
    std::vector<std::int16_t> pcm;
    if (auto bytes = files_.read(file)) pcm = decodeOggStereo(*bytes, problem);
    if (pcm.empty()) log_.notice("audio: effect " + file + " is silent: " + problem);
    auto sound = std::make_shared<const std::vector<std::int16_t>>(std::move(pcm));
    SDL_LockAudioDevice(device_);
    mixer_.effects().setSound(effect, std::move(sound));
    SDL_UnlockAudioDevice(device_);
}

void WebAudio::playEffect(SoundEffect effect) {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    mixer_.effects().play(effect);
    SDL_UnlockAudioDevice(device_);
}

void WebAudio::stopAll() {
    if (!available()) return;
    stopSong();
    SDL_LockAudioDevice(device_);
    mixer_.effects().stopAll();
    SDL_UnlockAudioDevice(device_);
}

void WebAudio::setVolumes(float music, float effects) {
    if (!available()) return;
    SDL_LockAudioDevice(device_);
    mixer_.setVolumes(std::clamp(music, 0.0f, 1.0f), std::clamp(effects, 0.0f, 1.0f));
    SDL_UnlockAudioDevice(device_);
}

void WebAudio::callback(void* self, Uint8* stream, int length) {
    auto& audio = *static_cast<WebAudio*>(self);
    const int frames = length / static_cast<int>(sizeof(std::int16_t) * kOutputChannels);
    const std::int64_t before = audio.mixer_.framesHandedOver();
    const bool song = audio.mixer_.song() != nullptr;
    audio.mixer_.mix(hostNow(), reinterpret_cast<std::int16_t*>(stream), frames);
    if (song && audio.placed_) {
        const double playsAt =
            giraBufferPlaysAt(static_cast<double>(audio.handedOver_), kSampleRate);
        if (playsAt >= 0) {
            audio.output_.onCallback(std::llround(playsAt * kMicrosPerSecond), before,
                                     audio.mixer_.framesHandedOver() - before, hostNow());
        }
    }
    audio.handedOver_ += frames;
}

std::int64_t WebAudio::Song::totalFrames() const {
    if (!ready) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(pcm.size() / kOutputChannels);
}

std::int64_t WebAudio::Song::read(std::int64_t from, float* out, std::int64_t frames) {
    if (!ready) return 0;
    const std::int64_t total = totalFrames();
    if (loop && total > 0) {
        // From the top again at its end, within this buffer too.
        for (std::int64_t f = 0; f < frames; ++f) {
            const std::int64_t at = (from + f) % total;
            for (int c = 0; c < kOutputChannels; ++c) {
                out[f * kOutputChannels + c] =
                    pcm[static_cast<std::size_t>(at * kOutputChannels + c)];
            }
        }
        return frames;
    }
    const std::int64_t copy = std::clamp<std::int64_t>(total - from, 0, frames);
    for (std::int64_t i = 0; i < copy * kOutputChannels; ++i) {
        out[i] = pcm[static_cast<std::size_t>(from * kOutputChannels + i)];
    }
    return copy;
}

}  // namespace gira
