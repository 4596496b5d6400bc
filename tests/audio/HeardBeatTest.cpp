// A whole level in real time on SDL's disk driver: the stage's notes must reach their targets
// when their beats are heard. The truth for "heard" is the output file itself, watched from
// another thread: a buffer is heard from the moment the driver writes it, its samples one after
// another at the sample rate (the disk driver has no queue of its own). A note reaches its target
// when the stage time, paced by the song's clock as the game loop paces it, passes the note's
// target time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/Clock.h"
#include "engine/SongClock.h"
#include "levels/ChartFile.h"
#include "levels/LevelInfo.h"
#include "levels/SongComposer.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/Soundfont.h"
#include "platform/audio/SynthRenderer.h"
#include "support/SourceChartFiles.h"

namespace gira {
namespace {

std::string tmpDir() {
    const char* dir = std::getenv("GIRA_TEST_TMP");
    std::string path = dir != nullptr ? dir : "/tmp";
    std::filesystem::create_directories(path);
    return path;
}

// Host times at which the output file grew, with its size after each growth: a thread polls the
// file every 50 us.
class FileWatch {
  public:
    FileWatch(std::string path, const Clock& host) : path_(std::move(path)) {
        thread_ = std::thread([this, &host] {
            std::uintmax_t last = 0;
            TimeUs lastPoll = host.now();
            while (!stop_) {
                std::error_code ec;
                const std::uintmax_t size = std::filesystem::file_size(path_, ec);
                const TimeUs now = host.now();
                if (!ec && size > last) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Written between the previous poll and this one.
                    growths_.push_back({lastPoll, now, last, size});
                    last = size;
                }
                lastPoll = now;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    ~FileWatch() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    struct Growth {
        TimeUs after, by;  // the write happened in (after, by]
        std::uintmax_t from, to;
    };
    std::vector<Growth> growths() {
        std::lock_guard<std::mutex> lock(mutex_);
        return growths_;
    }

  private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Growth> growths_;
    std::thread thread_;
};

std::vector<std::int16_t> readPcm(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

std::int64_t firstSoundFrame(const std::vector<std::int16_t>& pcm) {
    const auto it = std::find_if(pcm.begin(), pcm.end(), [](std::int16_t v) { return v != 0; });
    return (it - pcm.begin()) / kOutputChannels;
}

TEST(HeardBeat, NotesReachTheirTargetsWhenTheirBeatsAreHeardOverAWholeLevel) {
    if (!findSoundfont("").path) GTEST_SKIP() << "no soundfont";
    const std::string file = tmpDir() + "/heard-beat.raw";
    std::filesystem::remove(file);
    // Unset again however the test ends (a failed assertion or a skip returns early).
    struct DiskDriver {
        explicit DiskDriver(const std::string& into) {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", into.c_str(), 1);
        }
        ~DiskDriver() {
            unsetenv("SDL_AUDIODRIVER");
            unsetenv("SDL_DISKAUDIOFILE");
        }
        DiskDriver(const DiskDriver&) = delete;
        DiskDriver& operator=(const DiskDriver&) = delete;
    } const driver(file);

    const LevelInfo& level = *levelByKey("lvl1_1");
    const NoteChart chart = loadChart(testing::SourceChartFiles{}, level).chart;
    ASSERT_FALSE(chart.empty());
    // Only the charted guitar: its first note is the first sound, which finds the song in the file.
    MusicScore score = composeSong(level, chart).score;
    std::erase_if(score.events, [](const NoteEvent& e) { return e.channel != kGuitarChannel; });
    std::vector<TimeUs> targets;
    for (const Launch& launch : chart) targets.push_back(targetTimeOfLaunch(launch.frame));

    std::vector<TimeUs> arrivals(targets.size(), -1);
    std::int64_t songStart = 0;
    {
        MonotonicClock host;
        auto audio = std::make_unique<SdlAudio>();
        ASSERT_TRUE(audio->available()) << audio->problem();
        FileWatch watch(file, host);
        audio->prepareSong("song", score);
        ASSERT_TRUE(audio->preparedSong("song")->waitUntilCaughtUp(20000));
        SongClock clock;
        audio->playSong("song");
        clock.start(host.now());
        // The game loop: about 125 passes a second, each reading the song's clock.
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::microseconds(targets.back() + 60 * kMicrosPerSecond);
        while (next < targets.size()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the song clock stalls";
            const TimeUs now = host.now();
            clock.update(now, audio->songPosition());
            const TimeUs stage = clock.stageTime(now);
            // The stage passed the target between two passes: where it passed it, on the stage's
            // own rate (the host's, within the clock's slew).
            while (next < targets.size() && stage >= targets[next]) {
                arrivals[next] = now - (stage - targets[next]);
                ++next;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        // Let the last beat be written.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        audio->stopAll();
        audio.reset();
        watch.finish();
        const std::vector<std::int16_t> played = readPcm(file);
        std::string problem;
        auto renderer = SynthRenderer::open(*findSoundfont("").path, problem);
        ASSERT_TRUE(renderer);
        const std::vector<std::int16_t> render =
            renderer->renderAll(score, frameOfTime(targets.front() + millis(500)));
        songStart = firstSoundFrame(played) - firstSoundFrame(render);
        ASSERT_GE(songStart, 0);

        // When each buffer was handed to the driver, from when the file first showed it. The
        // driver writes each buffer through the C library's file buffer, which passes some on
        // at once and holds others until the next one comes: a buffer that shows up together
        // with the next one was held, and was handed over between its neighbours.
        const std::vector<FileWatch::Growth> growths = watch.growths();
        ASSERT_FALSE(growths.empty());
        constexpr std::int64_t kBytesPerFrame = kOutputChannels * 2;
        const std::int64_t buffer = SdlAudioOptions{}.bufferFrames;
        std::vector<TimeUs> shown, doubt;  // per buffer of the file: when, and how uncertain
        for (const FileWatch::Growth& g : growths) {
            const auto end = static_cast<std::int64_t>(g.to) / kBytesPerFrame / buffer;
            while (static_cast<std::int64_t>(shown.size()) < end) {
                shown.push_back((g.after + g.by) / 2);
                doubt.push_back(g.by - g.after);
            }
        }
        std::vector<TimeUs> handed(shown);
        std::vector<bool> held(shown.size(), false);
        for (std::size_t j = 0; j + 1 < shown.size(); ++j) {
            held[j] = shown[j + 1] - shown[j] < millis(2);
        }
        for (std::size_t j = 1; j + 1 < shown.size(); ++j) {
            if (held[j] && !held[j - 1]) {
                handed[j] = (handed[j - 1] + shown[j + 1]) / 2;
                doubt[j] = std::max(doubt[j - 1], doubt[j + 1]);
            }
        }
        // Where the driver's own thread woke up late, its output has a hole: the sound stopped
        // for a moment, which no sound card does. The stage glides over such a hole within a
        // few frames; the beats right after one are not counted.
        const TimeUs period = timeOfFrame(buffer);
        const std::size_t holeShadow = 6;  // buffers, about 140 ms
        auto afterHole = [&](std::size_t j) {
            for (std::size_t k = j >= holeShadow ? j - holeShadow : 1; k <= j; ++k) {
                if (handed[k] - handed[k - 1] > period + millis(2)) return true;
            }
            return false;
        };
        std::vector<double> late;
        int holes = 0, unsure = 0;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const std::int64_t frame = songStart + frameOfTime(targets[i]);
            const auto j = static_cast<std::size_t>(frame / buffer);
            ASSERT_LT(j + 1, handed.size()) << "beat " << i << " was never written";
            // The watching thread itself was held up: the moment is not known well enough.
            if (doubt[j] > millis(2)) {
                ++unsure;
                continue;
            }
            if (afterHole(j)) {
                ++holes;
                continue;
            }
            const TimeUs heard = handed[j] + timeOfFrame(frame % buffer);
            late.push_back(static_cast<double>(arrivals[i] - heard) / 1000.0);
        }
        std::cout << holes << " beats after a hole in the output, " << unsure
                  << " not timed closely enough, " << late.size() << " measured\n";
        // A machine so busy that the driver or this thread kept stalling leaves nothing to judge:
        // the run tells nothing either way.
        if (late.size() < targets.size() / 4) {
            GTEST_SKIP() << "the machine held the output up too often to time the beats: "
                         << late.size() << " of " << targets.size() << " measured";
        }
        double sum = 0, worst = 0;
        int beyond = 0;
        for (double l : late) {
            sum += l;
            worst = std::max(worst, std::abs(l));
            beyond += std::abs(l) > 3.0;
        }
        const auto count = static_cast<double>(late.size());
        const double mean = sum / count;
        auto meanOf = [&](std::size_t from, std::size_t to) {
            double total = 0;
            for (std::size_t i = from; i < to; ++i) total += late[i];
            return total / static_cast<double>(to - from);
        };
        const std::size_t tenth = late.size() / 10;
        const double drift = meanOf(late.size() - tenth, late.size()) - meanOf(0, tenth);
        RecordProperty("mean_late_us", static_cast<int>(mean * 1000));
        RecordProperty("worst_us", static_cast<int>(worst * 1000));
        std::cout << late.size() << " notes: mean " << mean << " ms late, worst " << worst
                  << " ms, " << beyond << " beyond 3 ms, drift " << drift << " ms\n";
        EXPECT_LE(std::abs(mean), 3.0);
        // A shared machine may hold the test's loop up now and then: one note in fifty may miss.
        EXPECT_LE(beyond, static_cast<int>(count / 50)) << "worst " << worst << " ms";
        // No drift: the last notes are as much in step as the first.
        EXPECT_LE(std::abs(drift), 1.5);
    }
}

}  // namespace
}  // namespace gira
