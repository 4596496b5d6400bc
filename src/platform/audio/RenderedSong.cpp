#include "platform/audio/RenderedSong.h"

#include "platform/audio/SynthRenderer.h"

namespace gira {

RenderedSong::RenderedSong(std::string soundfontPath, MusicScore score)
    : score_(std::move(score)),
      totalFrames_(frameOfTime(std::max<TimeUs>(score_.length, 0))),
      samples_(static_cast<std::size_t>(totalFrames_ * kOutputChannels), 0) {
    worker_ = std::thread([this, path = std::move(soundfontPath)] { renderAll(path); });
}

RenderedSong::~RenderedSong() {
    stop_.store(true, std::memory_order_release);
    if (worker_.joinable()) worker_.join();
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
}

}  // namespace gira
