// Plays a MusicScore through FluidSynth with a General MIDI soundfont, into 44.1 kHz
// interleaved stereo 16-bit samples, a block at a time or whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "platform/MusicScore.h"

namespace gira {

constexpr int kSampleRate = 44100;
constexpr int kOutputChannels = 2;

constexpr std::int64_t frameOfTime(TimeUs t) {
    return t * kSampleRate / kMicrosPerSecond;
}
constexpr TimeUs timeOfFrame(std::int64_t frame) {
    return frame * kMicrosPerSecond / kSampleRate;
}

class SynthRenderer {
  public:
    // Nothing, with `problem` set, when FluidSynth cannot start or the soundfont does not load.
    // Effects render dry (Reverb::Off); songs with the synth's reverb.
    enum class Reverb { On, Off };
    static std::unique_ptr<SynthRenderer> open(const std::string& soundfontPath,
                                               std::string& problem, Reverb reverb = Reverb::On);
    // Whether `path` holds a SoundFont (its header, read without loading the samples): the
    // cheap check a caller makes before the first synth is needed.
    static bool isSoundfont(const std::string& path);
    ~SynthRenderer();
    SynthRenderer(const SynthRenderer&) = delete;
    SynthRenderer& operator=(const SynthRenderer&) = delete;

    // Silences the synth and makes `score` the piece that render() plays from its start.
    void start(const MusicScore& score);
    std::int64_t totalFrames() const { return totalFrames_; }
    // Renders the next frames, at most `frames`, into `out` (two samples per frame); returns how
    // many were written, 0 once the piece is over.
    std::int64_t render(std::int16_t* out, std::int64_t frames);
    // The piece from its start, `maxFrames` at most (all when negative).
    std::vector<std::int16_t> renderAll(const MusicScore& score, std::int64_t maxFrames = -1);

  private:
    struct Action {
        std::int64_t frame;
        int kind;  // in this order at one frame: 0 note off, 1 program change, 2 note on
        int channel;
        int key;
        int value;
    };
    struct Fluid;
    static std::unique_ptr<Fluid> makeFluid(const std::string& soundfontPath, Reverb reverb,
                                            std::string& problem);
    SynthRenderer(std::unique_ptr<Fluid> fluid, std::string soundfontPath, Reverb reverb);
    void apply(const Action& action);
    void synthesize(std::int16_t* out, std::int64_t frames);

    std::unique_ptr<Fluid> fluid_;
    std::string soundfontPath_;
    Reverb reverb_;
    bool used_ = false;  // the synth has played a piece
    std::vector<Action> actions_;
    std::size_t nextAction_ = 0;
    std::int64_t totalFrames_ = 0;
    std::int64_t rendered_ = 0;
    float gain_ = 1;  // the piece's trim
    std::vector<float> left_, right_;
};

}  // namespace gira
