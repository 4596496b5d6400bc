#include "platform/audio/RenderedSong.h"

#include "platform/audio/SynthRenderer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gira {
namespace {

// A song's samples (up to 26 MB) and a synth's soundfont are the game's largest blocks; glibc
// keeps freed ones in its arenas (and, after the first large free, serves the next large
// blocks from them too), so every song rendered would stay in the resident size. Hand the
// free pages back to the system once a song or a synth is gone.
void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

RenderedSong::RenderedSong(std::string soundfontPath, MusicScore score)
    : score_(std::move(score)),
      totalFrames_(frameOfTime(std::max<TimeUs>(score_.length, 0))),
      samples_(static_cast<std::size_t>(totalFrames_ * kOutputChannels), 0) {
    worker_ = std::thread([this, path = std::move(soundfontPath)] { renderAll(path); });
}

RenderedSong::~RenderedSong() {
    stop_.store(true, std::memory_order_release);
    if (worker_.joinable()) worker_.join();
    std::vector<std::int16_t>().swap(samples_);
    returnFreedMemory();
}

void RenderedSong::waitUntilRendered() {
    if (worker_.joinable()) worker_.join();
}

void RenderedSong::renderAll(const std::string& soundfontPath) {
    std::string problem;
    auto renderer = SynthRenderer::open(soundfontPath, problem);
    if (!renderer) {
        ready_.store(totalFrames_, std::memory_order_release);
        return;
    }
    renderer->start(score_);
    constexpr std::int64_t kChunk = 8192;
    std::int64_t done = 0;
    while (done < totalFrames_ && !stop_.load(std::memory_order_acquire)) {
        done += renderer->render(samples_.data() + done * kOutputChannels,
                                 std::min(kChunk, totalFrames_ - done));
        ready_.store(done, std::memory_order_release);
    }
    renderer.reset();
    returnFreedMemory();
}

}  // namespace gira
