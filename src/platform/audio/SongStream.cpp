#include "platform/audio/SongStream.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/audio/FreedMemory.h"
#include "platform/audio/SynthRenderer.h"

namespace gira {

SongStream::SongStream(std::string soundfontPath, MusicScore score, std::int64_t ringChunks)
    : score_(std::move(score)),
      soundfontPath_(std::move(soundfontPath)),
      totalFrames_(frameOfTime(std::max<TimeUs>(score_.length, 0))),
      capacity_(std::max<std::int64_t>(ringChunks, 1) * kChunkFrames),
      ring_(static_cast<std::size_t>(capacity_ * kOutputChannels), 0) {
    worker_ = std::thread([this] { work(); });
}

SongStream::~SongStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    synth_.reset();
    std::vector<std::int16_t>().swap(ring_);
    returnFreedMemory();
}

std::int64_t SongStream::read(std::int64_t from, float* out, std::int64_t frames) {
    // A looping song that fits in the ring is rendered once and played from it over and over.
    const bool fromRingOnly = loop_ && fitsRing();
    std::int64_t end = from + std::max<std::int64_t>(frames, 0);
    if (!loop_) end = std::min(end, totalFrames_);
    const std::int64_t want = std::max<std::int64_t>(end - from, 0);
    std::int64_t done = 0;
    if (failed_.load(std::memory_order_acquire)) {
        std::fill(out, out + want * kOutputChannels, 0.0f);
        done = want;
    } else {
        const std::int64_t written = written_.load(std::memory_order_acquire);
        while (done < want) {
            const std::int64_t position = fromRingOnly ? songFrameOf(from + done) : from + done;
            const std::int64_t at = position % capacity_;
            std::int64_t run = std::min({want - done, written - position, capacity_ - at});
            if (fromRingOnly) run = std::min(run, totalFrames_ - position);
            if (run <= 0) break;
            const std::int16_t* src = ring_.data() + at * kOutputChannels;
            float* dst = out + done * kOutputChannels;
            for (std::int64_t i = 0; i < run * kOutputChannels; ++i) dst[i] = src[i];
            done += run;
        }
    }
    read_.store(from + done, std::memory_order_release);
    reads_.fetch_add(1, std::memory_order_release);
    // No lock here (the audio thread must not wait): a wake-up lost between the worker's check
    // and its wait costs it one short timeout.
    wake_.notify_all();
    return done;
}

void SongStream::rewind(bool loop) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loop_ = loop;
        parked_ = false;
        // The start is still in the ring when nothing was rendered past one ring's length
        // (counting the block the worker may be rendering now).
        if (std::max(written_.load(std::memory_order_relaxed), frontier_) > capacity_) {
            ++epoch_;
            written_.store(0, std::memory_order_release);
            frontier_ = 0;
        }
        read_.store(0, std::memory_order_release);
        idleAfter_ = -1;
    }
    wake_.notify_all();
}

void SongStream::park() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        parked_ = true;
        idleAfter_ = -1;
    }
    wake_.notify_all();
}

bool SongStream::waitUntilCaughtUp(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return idleAfter_ == static_cast<std::int64_t>(reads_.load(std::memory_order_acquire));
    });
}

std::int64_t SongStream::songFrameOf(std::int64_t position) const {
    return totalFrames_ > 0 ? position % totalFrames_ : 0;
}

bool SongStream::seek(std::int64_t position) {
    const std::int64_t target = songFrameOf(position);
    if (!synth_ || synthAt_ < 0 || synthAt_ > target || (synthAt_ == totalFrames_ && target == 0)) {
        // One synth at a time: the old one (and its soundfont) goes before the new one loads.
        synth_.reset();
        std::string problem;
        synth_ = SynthRenderer::open(soundfontPath_, problem);
        if (!synth_) return false;
        synth_->start(score_);
        synthAt_ = 0;
    }
    scratch_.resize(static_cast<std::size_t>(kChunkFrames * kOutputChannels));
    while (synthAt_ < target) {
        const std::int64_t n =
            synth_->render(scratch_.data(), std::min(kChunkFrames, target - synthAt_));
        if (n == 0) break;
        synthAt_ += n;
    }
    return synthAt_ == target;
}

void SongStream::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // Counted before the reader's position is read: a read after it is not missed.
        const auto reads = static_cast<std::int64_t>(reads_.load(std::memory_order_acquire));
        const std::int64_t written = written_.load(std::memory_order_relaxed);
        // A parked song keeps (or completes) only the ring's first fill: the start it plays
        // from when it is played again.
        const std::int64_t limit =
            parked_ ? capacity_ : read_.load(std::memory_order_acquire) + capacity_;
        const std::int64_t end =
            loop_ && !fitsRing() ? std::numeric_limits<std::int64_t>::max() : totalFrames_;
        std::int64_t n = std::min(
            {kChunkFrames, end - written, limit - written, capacity_ - written % capacity_});
        if (loop_ && totalFrames_ > 0) n = std::min(n, totalFrames_ - songFrameOf(written));
        if (failed_.load(std::memory_order_relaxed) || totalFrames_ == 0 || n <= 0) {
            // A parked song whose start is gone from the ring renders it again from a fresh
            // synth when it is played; one that still holds it keeps its synth, ready to go on.
            if (parked_ && synth_ && written > capacity_) {
                lock.unlock();
                synth_.reset();
                synthAt_ = -1;
                returnFreedMemory();
                lock.lock();
                continue;
            }
            if (idleAfter_ != reads) {
                idleAfter_ = reads;
                wake_.notify_all();
            }
            wake_.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        const std::uint64_t epoch = epoch_;
        frontier_ = written + n;
        lock.unlock();
        // The block [written, written + n) of the ring is the reader's only after it is
        // published below, and the reader never reaches it before.
        bool ok = seek(written);
        if (ok) {
            ok = synth_->render(ring_.data() + (written % capacity_) * kOutputChannels, n) == n;
            synthAt_ += n;
        }
        lock.lock();
        if (epoch != epoch_) continue;  // rewound meanwhile: that block is not wanted
        if (!ok) {
            failed_.store(true, std::memory_order_release);
            synth_.reset();
            synthAt_ = -1;
        } else {
            written_.store(written + n, std::memory_order_release);
        }
        wake_.notify_all();
    }
}

}  // namespace gira
