// gira-render-song LEVELKEY OUT.wav [--chart FILE] [--soundfont FILE] [--click] [--guitar-only]
//                  [--onsets] [--seconds N]
// gira-render-song --effect NAME OUT.wav [--soundfont FILE]
// gira-render-song --menu-theme OUT.wav [--soundfont FILE]
// gira-render-song --calibration-clicks OUT.wav [--soundfont FILE]
// Composes a level's song as the game does and writes it as a 44.1 kHz stereo WAV file. Without
// --chart it reads the level's chart from the source tree, or lays a stand-in chart on the beat
// grid when there is none. --click mixes the hit sound on every target; --guitar-only keeps
// just the charted guitar; --onsets reports how the rendered guitar onsets sit against the
// target times (use with --guitar-only); --seconds cuts the render short. --effect renders a sound
// effect (hit, wrong-tap, miss, combo-bonus, combo-penalty) dry, as the game plays it;
// --menu-theme the menus' music (one pass of its loop); --calibration-clicks the calibration's
// step 2 (its clicks in bars with a silent fourth beat, from the step's start).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "calibrate/CalibrationRoom.h"
#include "calibrate/ClickTrack.h"
#include "levels/ChartFile.h"
#include "levels/LevelInfo.h"
#include "levels/MenuTheme.h"
#include "levels/NoteChart.h"
#include "levels/SongComposer.h"
#include "levels/SoundEffectScores.h"
#include "levels/StandInChart.h"
#include "platform/SoundFiles.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"
#include "platform/audio/WavFile.h"

using namespace gira;

namespace {

// The level's chart file, checked by the game's own rules.
bool readChart(const LevelInfo& level, const std::string& path, NoteChart& chart,
               std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseChart(level, path, text.str());
    if (!parsed.ok()) {
        problem = parsed.error;
        return false;
    }
    chart = std::move(parsed.chart);
    return true;
}

// Onsets of the rendered charted notes against their target times: in 1 ms blocks around each
// target, the first block whose level jumps above twice the level just before it.
void reportOnsets(const std::vector<std::int16_t>& pcm, const NoteChart& chart) {
    const std::int64_t blocks =
        static_cast<std::int64_t>(pcm.size() / kOutputChannels) * 1000 / kSampleRate - 1;
    auto level = [&](std::int64_t b) {  // b counts milliseconds
        double sum = 0;
        const std::int64_t from = frameOfTime(millis(b)), to = frameOfTime(millis(b + 1));
        for (std::int64_t i = from; i < to; ++i) {
            const double v = pcm[static_cast<std::size_t>(2 * i)];
            sum += v * v;
        }
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    double worst = 0, total = 0;
    int found = 0, missing = 0;
    for (const Launch& launch : chart) {
        const std::int64_t target = targetTimeOfLaunch(launch.frame) / 1000;  // in ms blocks
        std::int64_t onset = -1;
        for (std::int64_t b = std::max<std::int64_t>(target - 30, 6); b < target + 30 && b < blocks;
             ++b) {
            double before = 0;
            for (std::int64_t k = b - 6; k < b - 1; ++k) before = std::max(before, level(k));
            if (level(b) > 200 && level(b) > 2 * before) {
                onset = b;
                break;
            }
        }
        if (onset < 0) {
            ++missing;
            continue;
        }
        const double error = static_cast<double>(onset - target);
        worst = std::max(worst, std::abs(error));
        total += error;
        ++found;
    }
    std::printf("onsets: %d found, %d not detected; mean offset %+.2f ms, worst %.0f ms\n", found,
                missing, found > 0 ? total / found : 0.0, worst);
}

// The rendered audio's loudness (BS.1770 / R128) and peak.
void reportLoudness(const std::vector<std::int16_t>& pcm) {
    LoudnessMeter meter(kSampleRate);
    meter.measure(pcm);
    std::printf(
        "loudness: %.2f LUFS integrated, %.2f LUFS short-term at most, %.2f LUFS "
        "momentary at the start, sample peak %.2f dBFS\n",
        meter.integrated().value_or(-200), meter.maxShortTerm().value_or(-200),
        meter.window(0.4, 0.4).value_or(-200), meter.peakDbfs());
}

int usage() {
    std::cerr << "usage: gira-render-song LEVELKEY OUT.wav [--chart FILE] [--soundfont FILE] "
                 "[--click] [--guitar-only] [--onsets] [--seconds N]\n"
                 "       gira-render-song --effect NAME OUT.wav [--soundfont FILE]\n"
                 "       gira-render-song --menu-theme OUT.wav [--soundfont FILE]\n"
                 "       gira-render-song --calibration-clicks OUT.wav [--soundfont FILE]\n"
                 "(every render prints its loudness)\n";
    return 2;
}

// A score written whole to a WAV file, rendered as the game's audio renders it.
int renderScore(const MusicScore& score, SynthRenderer::Reverb reverb, const std::string& out,
                const std::string& soundfont) {
    const SoundfontChoice font = findSoundfont(soundfont);
    if (!font.path) {
        std::cerr << font.problem << "\n";
        return 1;
    }
    std::string problem;
    auto renderer = SynthRenderer::open(*font.path, problem, reverb);
    if (!renderer) {
        std::cerr << problem << "\n";
        return 1;
    }
    std::vector<std::int16_t> pcm = renderer->renderAll(score);
    if (!writeWav(out, pcm, kOutputChannels, kSampleRate)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    reportLoudness(pcm);
    return 0;
}

// A sound effect, rendered without reverb as the game's audio renders it.
int renderEffect(const std::string& name, const std::string& out, const std::string& soundfont) {
    for (int e = 0; e < kSoundEffectCount; ++e) {
        const auto effect = static_cast<SoundEffect>(e);
        if (name != soundEffectFileName(effect)) continue;
        return renderScore(composeEffect(effect), SynthRenderer::Reverb::Off, out, soundfont);
    }
    std::cerr << "unknown effect " << name << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--menu-theme") {
        if (argc == 3)
            return renderScore(composeMenuTheme(), SynthRenderer::Reverb::On, argv[2], "");
        if (argc == 5 && std::string(argv[3]) == "--soundfont")
            return renderScore(composeMenuTheme(), SynthRenderer::Reverb::On, argv[2], argv[4]);
        return usage();
    }
    if (argc >= 3 && std::string(argv[1]) == "--calibration-clicks") {
        // As the game's audio renders a song (the desktop composes it at the step's start).
        const MusicScore clicks = composeClickTrack(CalibrationRoom::listenGrid());
        if (argc == 3) return renderScore(clicks, SynthRenderer::Reverb::On, argv[2], "");
        if (argc == 5 && std::string(argv[3]) == "--soundfont")
            return renderScore(clicks, SynthRenderer::Reverb::On, argv[2], argv[4]);
        return usage();
    }
    if (argc >= 4 && std::string(argv[1]) == "--effect") {
        if (argc == 4) return renderEffect(argv[2], argv[3], "");
        if (argc == 6 && std::string(argv[4]) == "--soundfont")
            return renderEffect(argv[2], argv[3], argv[5]);
        return usage();
    }
    if (argc < 3) return usage();
    const std::string key = argv[1];
    const std::string out = argv[2];
    std::string chartPath, soundfont;
    bool click = false, guitarOnly = false, onsets = false;
    double seconds = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--chart" && i + 1 < argc) {
            chartPath = argv[++i];
        } else if (arg == "--soundfont" && i + 1 < argc) {
            soundfont = argv[++i];
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--click") {
            click = true;
        } else if (arg == "--onsets") {
            onsets = true;
        } else if (arg == "--guitar-only") {
            guitarOnly = true;
        } else {
            return usage();
        }
    }
    const LevelInfo* level = levelByKey(key);
    if (level == nullptr) {
        std::cerr << "unknown level " << key << "\n";
        return 2;
    }

    NoteChart chart;
    std::string problem;
    std::string source = chartPath;
    if (source.empty()) {
        const std::string inTree =
            std::string(GIRA_SOURCE_CHARTS) + "/" + std::string(key) + ".chart";
        if (std::ifstream(inTree)) source = inTree;
    }
    if (source.empty()) {
        chart = standInChart(*level);
        std::cout << "chart: stand-in on the beat grid (" << chart.size() << " notes)\n";
    } else {
        if (!readChart(*level, source, chart, problem)) {
            std::cerr << problem << "\n";
            return 1;
        }
        std::cout << "chart: " << source << " (" << chart.size() << " notes)\n";
    }

    ComposedSong song = composeSong(*level, chart);
    MusicScore score = song.score;
    if (guitarOnly) {
        std::erase_if(score.events, [](const NoteEvent& e) { return e.channel != kGuitarChannel; });
    }
    if (click) {
        const MusicScore hit = composeEffect(SoundEffect::Hit);
        for (const Launch& launch : chart) {
            for (NoteEvent e : hit.events) {
                e.time += targetTimeOfLaunch(launch.frame);
                e.channel = 15;
                score.events.push_back(e);
            }
        }
        score.mix[15] = hit.mix[0];
        std::stable_sort(score.events.begin(), score.events.end(),
                         [](const NoteEvent& a, const NoteEvent& b) { return a.time < b.time; });
    }

    const SoundfontChoice font = findSoundfont(soundfont);
    if (!font.path) {
        std::cerr << font.problem << "\n";
        return 1;
    }
    auto renderer = SynthRenderer::open(*font.path, problem);
    if (!renderer) {
        std::cerr << problem << "\n";
        return 1;
    }
    const auto begin = std::chrono::steady_clock::now();
    const std::int64_t maxFrames =
        seconds < 0 ? -1 : static_cast<std::int64_t>(seconds * kSampleRate);
    const auto pcm = renderer->renderAll(score, maxFrames);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!writeWav(out, pcm, kOutputChannels, kSampleRate)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    const std::size_t frames = pcm.size() / kOutputChannels;
    const double length = static_cast<double>(frames) / kSampleRate;
    std::printf(
        "%s: %s, %.1f bpm, %zu events, %.2f s of audio rendered in %.0f ms (%.0fx real "
        "time) with %s\n",
        std::string(key).c_str(), std::string(song.style->name).c_str(), song.bpm,
        score.events.size(), length, ms, length * 1000 / ms, font.path->c_str());
    if (!chart.empty()) {
        std::printf("first guitar note at %.4f s, last at %.4f s\n",
                    targetTimeOfLaunch(chart.front().frame) / 1e6,
                    targetTimeOfLaunch(chart.back().frame) / 1e6);
    }
    if (onsets) reportOnsets(pcm, chart);
    reportLoudness(pcm);
    return 0;
}
