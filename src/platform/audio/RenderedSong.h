// A song rendered once into memory by a worker thread, playable from its start while the rest is
// still being rendered (the synth runs about a hundred times faster than real time).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/MusicScore.h"

namespace gira {

class RenderedSong {
  public:
    RenderedSong(std::string soundfontPath, MusicScore score);
    ~RenderedSong();  // stops the worker if it still runs
    RenderedSong(const RenderedSong&) = delete;
    RenderedSong& operator=(const RenderedSong&) = delete;

    const MusicScore& score() const { return score_; }
    std::int64_t totalFrames() const { return totalFrames_; }
    // Frames from the start that may be played; all of them once rendering ends or fails (a
    // failed render plays as silence).
    std::int64_t readyFrames() const { return ready_.load(std::memory_order_acquire); }
    const std::int16_t* samples() const { return samples_.data(); }
    // Waits until rendering has ended; for tests and tools.
    void waitUntilRendered();

  private:
    void renderAll(const std::string& soundfontPath);

    MusicScore score_;
    std::int64_t totalFrames_;
    std::vector<std::int16_t> samples_;
    std::atomic<std::int64_t> ready_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace gira
