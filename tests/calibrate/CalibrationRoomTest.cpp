// The calibration's step 2 keeps time by the song's reported position, as a level does, and says
// so when no sound can be played; what it saves then is the input offset alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calibrate/CalibrationRoom.h"
#include "support/ShellFixture.h"

namespace gira::testing {
namespace {

// A device that starts the song `lag` after it is asked to and reports what it played.
class LateDevice final : public Audio {
  public:
    LateDevice(const Scheduler& scheduler, bool available, TimeUs lag)
        : scheduler_(scheduler), available_(available), lag_(lag) {}
    bool available() const override { return available_; }
    std::string problem() const override { return available_ ? "" : "no device"; }
    void prepareSong(const std::string& name, const MusicScore&) override { prepared = name; }
    void playSong(const std::string& name) override {
        playing = name;
        start_ = scheduler_.now() + lag_;
    }
    void stopSong() override { playing.clear(); }
    std::optional<TimeUs> songPosition() const override {
        if (playing.empty() || scheduler_.now() < start_) return std::nullopt;
        return scheduler_.now() - start_;
    }
    void prepareEffect(SoundEffect, const MusicScore&) override {}
    void playEffect(SoundEffect) override {}
    void stopAll() override { playing.clear(); }

    std::string prepared, playing;

  private:
    const Scheduler& scheduler_;
    bool available_;
    TimeUs lag_;
    TimeUs start_ = 0;
};

// A step's taps, `late` after each beat as the player hears it (`heardFrom` after the step's
// start is the song's start), on to the step's end.
std::string taps(TimeUs heardFrom, int lateMs) {
    std::string out;
    TimeUs at = 0;
    for (int k = 0; k < CalibrationRoom::kBeats; ++k) {
        const TimeUs due = heardFrom + CalibrationRoom::kLeadIn + CalibrationRoom::kBeatPeriod * k +
                           millis(lateMs);
        out += "wait " + std::to_string((due - at) / kMicrosPerMilli) + "\ntap pad\n";
        at = due;
    }
    return out + "wait " + std::to_string((millis(15000) - at) / kMicrosPerMilli) + "\n";
}

std::string settingsPath() {
    const char* tmp = std::getenv("GIRA_TEST_TMP");
    const auto dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                     ("calibration-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "settings.conf").string();
}

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SongClockOfStepTwo : public ::testing::TestWithParam<int> {};

// Taps 40 ms after each beat as the device reports playing it count as 40, whenever the device
// started the song: the host clock alone would count its late start too.
TEST_P(SongClockOfStepTwo, TapsAreTimedByTheReportedPosition) {
    ShellFixture f;
    const TimeUs lag = millis(GetParam());
    LateDevice device(f.scheduler, true, lag);
    CalibrationRoom room(f.shell, {&device, settingsPath()});
    room.open();
    EXPECT_EQ(device.prepared, "calibration.clicks");
    ASSERT_EQ(f.run("tap bEN\ntap bStart\n" + taps(0, 30) + "tap bNext\n" + taps(lag, 70)), 0)
        << f.err.str();
    EXPECT_EQ(room.step(), CalibrationRoom::Step::ListenResult);
    EXPECT_NE(room.stateJson().find("\"inputOffsetMs\":30,\"heardMs\":70,\"audioOffsetMs\":40"),
              std::string::npos)
        << room.stateJson();
    EXPECT_TRUE(device.playing.empty()) << "the clicks stop with the step";
}

INSTANTIATE_TEST_SUITE_P(Lags, SongClockOfStepTwo, ::testing::Values(0, 30, 120),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

TEST(Calibration, WithNoSoundStepTwoSaysSoAndSavesTheInputOffsetAlone) {
    ShellFixture f;
    LateDevice device(f.scheduler, false, 0);
    const std::string path = settingsPath();
    std::ofstream(path) << "audio.offsetMs = 25\n";
    CalibrationRoom room(f.shell, {&device, path});
    room.open();
    ASSERT_EQ(f.run("tap bES\ntap bStart\n" + taps(0, 55) + "tap bNext\n"), 0) << f.err.str();
    EXPECT_EQ(room.step(), CalibrationRoom::Step::ListenResult);
    EXPECT_NE(room.stateJson().find("Aquí no puede sonar nada"), std::string::npos)
        << room.stateJson();
    ASSERT_EQ(f.run("tap bSave\n"), 0) << f.err.str();
    EXPECT_EQ(room.step(), CalibrationRoom::Step::Saved);
    EXPECT_EQ(read(path), "audio.offsetMs = 25\ninput.offsetMs = 55\n");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace gira::testing
