#include "platform/audio/SynthRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>

namespace gira {

namespace {

// FluidSynth reports through a global log; its errors are kept per thread for our message and
// nothing is printed.
thread_local std::string fluidError;

void captureLog(int level, const char* message, void*) {
    if (level <= FLUID_ERR && message != nullptr) fluidError = message;
}

void quietFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, captureLog, nullptr);
        }
    });
}

}  // namespace

struct SynthRenderer::Fluid {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Fluid() {
        if (synth != nullptr) delete_fluid_synth(synth);
        if (settings != nullptr) delete_fluid_settings(settings);
    }
};

std::unique_ptr<SynthRenderer::Fluid> SynthRenderer::makeFluid(const std::string& soundfontPath,
                                                               Reverb reverb,
                                                               std::string& problem) {
    quietFluidLog();
    fluidError.clear();
    auto fluid = std::make_unique<Fluid>();
    fluid->settings = new_fluid_settings();
    if (fluid->settings == nullptr) {
        problem = "FluidSynth could not start; the game plays silently";
        return nullptr;
    }
    fluid_settings_setnum(fluid->settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(fluid->settings, "synth.gain", 0.75);
    fluid_settings_setint(fluid->settings, "synth.polyphony", 256);
    fluid_settings_setint(fluid->settings, "synth.reverb.active", reverb == Reverb::On ? 1 : 0);
    fluid_settings_setint(fluid->settings, "synth.chorus.active", 0);
    fluid_settings_setint(fluid->settings, "synth.cpu-cores", 1);
    fluid->synth = new_fluid_synth(fluid->settings);
    if (fluid->synth == nullptr) {
        problem = "FluidSynth could not start (" + fluidError + "); the game plays silently";
        return nullptr;
    }
    if (fluid_synth_sfload(fluid->synth, soundfontPath.c_str(), 1) == FLUID_FAILED) {
        problem = "soundfont " + soundfontPath + " could not be loaded" +
                  (fluidError.empty() ? "" : " (" + fluidError + ")") + "; the game plays silently";
        return nullptr;
    }
    return fluid;
}

std::unique_ptr<SynthRenderer> SynthRenderer::open(const std::string& soundfontPath,
                                                   std::string& problem, Reverb reverb) {
    auto fluid = makeFluid(soundfontPath, reverb, problem);
    if (!fluid) return nullptr;
    return std::unique_ptr<SynthRenderer>(
        new SynthRenderer(std::move(fluid), soundfontPath, reverb));
}

bool SynthRenderer::isSoundfont(const std::string& path) {
    // A SoundFont 2 or 3 file is a RIFF file of form "sfbk". Other files are turned away here:
    // FluidSynth would go on to ask libinstpatch about them, which leaks on every such file.
    std::ifstream in(path, std::ios::binary);
    char header[12] = {};
    if (!in.read(header, sizeof header)) return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "sfbk", 4) != 0) {
        return false;
    }
    quietFluidLog();
    return fluid_is_soundfont(path.c_str()) != 0;
}

SynthRenderer::SynthRenderer(std::unique_ptr<Fluid> fluid, std::string soundfontPath, Reverb reverb)
    : fluid_(std::move(fluid)), soundfontPath_(std::move(soundfontPath)), reverb_(reverb) {}
SynthRenderer::~SynthRenderer() = default;

void SynthRenderer::start(const MusicScore& score) {
    if (used_) {
        // FluidSynth's reset leaves state behind (the reverb's tail, half-computed blocks):
        // every piece after the first gets a fresh synth, so a piece always sounds the same.
        std::string problem;
        if (auto fresh = makeFluid(soundfontPath_, reverb_, problem)) fluid_ = std::move(fresh);
    }
    used_ = true;
    fluid_synth_system_reset(fluid_->synth);
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        const ChannelMix& mix = score.mix[static_cast<std::size_t>(channel)];
        fluid_synth_cc(fluid_->synth, channel, 7, std::clamp(mix.volume, 0, 127));
        fluid_synth_cc(fluid_->synth, channel, 10, std::clamp(mix.pan, 0, 127));
        fluid_synth_cc(fluid_->synth, channel, 91, std::clamp(mix.reverb, 0, 127));
    }

    // Note-ons, note-offs and program changes in time order. A key struck again on a channel
    // while it still sounds is released just before, so the later release cannot cut it short.
    actions_.clear();
    std::vector<const NoteEvent*> order;
    for (const NoteEvent& e : score.events) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](const NoteEvent* a, const NoteEvent* b) { return a->time < b->time; });
    std::map<std::pair<int, int>, std::size_t> sounding;  // (channel, key) -> its note-off
    std::array<int, kMidiChannels> program{};
    program.fill(-1);
    for (const NoteEvent* e : order) {
        if (e->channel < 0 || e->channel >= kMidiChannels || e->note < 0 || e->note > 127 ||
            e->velocity <= 0 || e->time < 0) {
            continue;
        }
        const std::int64_t on = frameOfTime(e->time);
        const std::int64_t off = std::max(on + 1, frameOfTime(e->time + e->duration));
        if (e->channel != kDrumChannel &&
            program[static_cast<std::size_t>(e->channel)] != e->program) {
            program[static_cast<std::size_t>(e->channel)] = e->program;
            actions_.push_back({on, 1, e->channel, std::clamp(e->program, 0, 127), 0});
        }
        const auto key = std::make_pair(e->channel, e->note);
        if (auto it = sounding.find(key); it != sounding.end() && actions_[it->second].frame > on) {
            actions_[it->second].frame = on;
        }
        actions_.push_back({on, 2, e->channel, e->note, std::min(e->velocity, 127)});
        sounding[key] = actions_.size();
        actions_.push_back({off, 0, e->channel, e->note, 0});
    }
    std::stable_sort(actions_.begin(), actions_.end(), [](const Action& a, const Action& b) {
        return std::tie(a.frame, a.kind) < std::tie(b.frame, b.kind);
    });
    nextAction_ = 0;
    rendered_ = 0;
    totalFrames_ = frameOfTime(std::max<TimeUs>(score.length, 0));
    gain_ = static_cast<float>(std::pow(10.0, score.gainDb / 20.0));
}

void SynthRenderer::apply(const Action& action) {
    switch (action.kind) {
        case 0:
            fluid_synth_noteoff(fluid_->synth, action.channel, action.key);
            break;
        case 1:
            fluid_synth_program_change(fluid_->synth, action.channel, action.key);
            break;
        default:
            fluid_synth_noteon(fluid_->synth, action.channel, action.key, action.value);
            break;
    }
}

void SynthRenderer::synthesize(std::int16_t* out, std::int64_t frames) {
    left_.resize(static_cast<std::size_t>(frames));
    right_.resize(static_cast<std::size_t>(frames));
    fluid_synth_write_float(fluid_->synth, static_cast<int>(frames), left_.data(), 0, 1,
                            right_.data(), 0, 1);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto convert = [this](float v) {
            return static_cast<std::int16_t>(
                std::lrint(std::clamp(v * gain_, -1.0f, 1.0f) * 32767.0f));
        };
        out[2 * i] = convert(left_[static_cast<std::size_t>(i)]);
        out[2 * i + 1] = convert(right_[static_cast<std::size_t>(i)]);
    }
}

std::int64_t SynthRenderer::render(std::int16_t* out, std::int64_t frames) {
    const std::int64_t end = std::min(totalFrames_, rendered_ + std::max<std::int64_t>(frames, 0));
    const std::int64_t begin = rendered_;
    while (rendered_ < end) {
        while (nextAction_ < actions_.size() && actions_[nextAction_].frame <= rendered_) {
            apply(actions_[nextAction_++]);
        }
        std::int64_t until = end;
        if (nextAction_ < actions_.size()) until = std::min(until, actions_[nextAction_].frame);
        until = std::min(until, rendered_ + 4096);
        synthesize(out + 2 * (rendered_ - begin), until - rendered_);
        rendered_ = until;
    }
    return end - begin;
}

std::vector<std::int16_t> SynthRenderer::renderAll(const MusicScore& score,
                                                   std::int64_t maxFrames) {
    start(score);
    const std::int64_t frames = maxFrames < 0 ? totalFrames_ : std::min(maxFrames, totalFrames_);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * kOutputChannels));
    render(pcm.data(), frames);
    return pcm;
}

}  // namespace gira
