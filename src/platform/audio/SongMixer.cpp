/*
 * Fills each device buffer with the current song, scaled by the music volume, lays the effects
 * over it and converts the sum to device samples. The same pass moves the song's frame count and
 * tells the playback clock how far it went, which position() later reads. Only the clock has a
 * lock here; the song and its frame count rely on the caller's.
 */
#include "platform/audio/SongMixer.h"

#include <algorithm>

#include "platform/audio/SynthRenderer.h"

namespace gira {

void SongMixer::setDevice(std::int64_t latencyFrames, PlaybackClock::Device device) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    clock_ = PlaybackClock(kSampleRate, latencyFrames, device);
}

void SongMixer::play(std::shared_ptr<SongSource> song, bool loop) {
    song_ = std::move(song);
    loop_ = loop;
    frame_ = 0;
    std::lock_guard<std::mutex> lock(clockMutex_);
    clock_.reset();
}

void SongMixer::mix(TimeUs now, std::int16_t* out, int frames) {
    const auto samples = static_cast<std::size_t>(frames) * kOutputChannels;
    scratch_.assign(samples, 0.0f);
    if (song_) {
        const std::int64_t before = frame_;
        const std::int64_t total = song_->totalFrames();
        // Past a non-looping song's end the full buffer still counts: with total 1000, before 900
        // and frames 256, want and got are 100 and advance stays 256.
        std::int64_t advance = frames;
        if (loop_ && total > 0) {
            advance = song_->read(before, scratch_.data(), frames);
        } else if (before < total) {
            const std::int64_t want = std::min<std::int64_t>(frames, total - before);
            const std::int64_t got = song_->read(before, scratch_.data(), want);
            if (got < want) advance = got;
        }
        frame_ += advance;
        std::lock_guard<std::mutex> lock(clockMutex_);
        clock_.onCallback(now, before, advance);
    }
    if (musicVolume_ < 1.0f) {
        for (float& sample : scratch_) sample *= musicVolume_;
    }
    effects_.mixInto(scratch_.data(), static_cast<std::size_t>(frames));
    toDeviceSamples(scratch_.data(), out, samples);
}

std::optional<TimeUs> SongMixer::position(TimeUs host) const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return clock_.position(host);
}

}  // namespace gira
