// The calibration's steps: step 2 keeps time by the song's reported position, as a level does,
// and says so when no sound can be played (what it saves then is the input offset alone);
// touches count at the moments they happened, however late they reach the game; each step
// shows its progress; results read in plain words in both languages; saving keeps the rest of a
// settings file with a mistake in it; the settings screen's calibration is in force for the next
// play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calibrate/CalibrationRoom.h"
#include "rhythm/LevelStage.h"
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

// A step's taps, `late` after each of its sounding beats as the player hears them (`heardFrom`
// after the step's start is the song's start), on to the step's end.
std::string taps(const TapBeats& grid, TimeUs heardFrom, int lateMs, TimeUs stepLength) {
    std::string out;
    TimeUs at = 0;
    for (int k = 0; k < grid.beats; ++k) {
        if (!sounds(grid, k)) continue;
        const TimeUs due = heardFrom + grid.first + grid.period * k + millis(lateMs);
        out += "wait " + std::to_string((due - at) / kMicrosPerMilli) + "\ntap pad\n";
        at = due;
    }
    return out + "wait " + std::to_string((stepLength - at) / kMicrosPerMilli) + "\n";
}
std::string look(int lateMs) {
    return taps(CalibrationRoom::lookGrid(), 0, lateMs, millis(14000));
}
std::string listen(int lateMs, TimeUs heardFrom = 0) {
    return taps(CalibrationRoom::listenGrid(), heardFrom, lateMs, millis(22000) + heardFrom);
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
    CalibrationRoom room(f.shell, {&device, settingsPath(), {}});
    room.open();
    EXPECT_EQ(device.prepared, "calibration.clicks");
    ASSERT_EQ(f.run("tap bEN\ntap bStart\n" + look(30) + "tap bNext\n" + listen(70, lag)), 0)
        << f.err.str();
    EXPECT_EQ(room.step(), CalibrationRoom::Step::ListenResult);
    EXPECT_NE(room.stateJson().find("\"inputOffsetMs\":30,\"heardMs\":70,\"audioOffsetMs\":40"),
              std::string::npos)
        << room.stateJson();
    EXPECT_TRUE(device.playing.empty()) << "the clicks stop with the step";
}

INSTANTIATE_TEST_SUITE_P(Lags, SongClockOfStepTwo, ::testing::Values(0, 30, 120),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// A finger's tap at stage point (x, y) that happened at `own` and reaches the game `late` after
// it, as a busy page hands touches over.
void fingerTap(ShellFixture& f, float x, float y, TimeUs own, TimeUs late) {
    const TimeUs handed = own + late;
    if (handed > f.scheduler.now()) f.waitMs((handed - f.scheduler.now()) / kMicrosPerMilli);
    f.shell.pointer({PointerEvent::Phase::Down, 7, x, y, own});
    f.shell.pointer({PointerEvent::Phase::Up, 7, x, y, own});
}

// Every touch reaches the game late by another amount, the step's own button too: each tap
// counts at the moment it happened, so the figures are the player's own lateness and not the
// page's delays.
TEST(Calibration, TouchesHandedOverLateCountAtTheMomentsTheyHappened) {
    ShellFixture f;
    LateDevice device(f.scheduler, true, 0);
    CalibrationRoom room(f.shell, {&device, settingsPath(), {}});
    room.open();
    ASSERT_EQ(f.run("tap bEN"), 0) << f.err.str();
    const TimeUs handedLate[] = {millis(0), millis(90), millis(20), millis(140), millis(50)};
    const TimeUs buttonLate = millis(100);
    int n = 0;
    const auto step = [&](const TapBeats& grid, int lateMs, TimeUs length, bool listening) {
        const TimeUs start = f.scheduler.now() + millis(300);
        fingerTap(f, 240, 582, start, buttonLate);  // START, then NEXT
        // The flashes count from the button's tap; the clicks from the song's start.
        const TimeUs origin = listening ? start + buttonLate : start;
        for (int k = 0; k < grid.beats; ++k) {
            if (!sounds(grid, k)) continue;
            fingerTap(f, 240, 400, origin + grid.first + grid.period * k + millis(lateMs),
                      handedLate[n++ % 5]);
        }
        f.waitMs((start + length - f.scheduler.now()) / kMicrosPerMilli);
    };
    step(CalibrationRoom::lookGrid(), 30, millis(14000), false);
    ASSERT_EQ(room.step(), CalibrationRoom::Step::LookResult) << room.stateJson();
    step(CalibrationRoom::listenGrid(), 70, millis(22000), true);
    EXPECT_EQ(room.step(), CalibrationRoom::Step::ListenResult);
    EXPECT_NE(room.stateJson().find("\"inputOffsetMs\":30,\"heardMs\":70,\"audioOffsetMs\":40"),
              std::string::npos)
        << room.stateJson();
}

TEST(Calibration, WithNoSoundStepTwoSaysSoAndSavesTheInputOffsetAlone) {
    ShellFixture f;
    LateDevice device(f.scheduler, false, 0);
    const std::string path = settingsPath();
    std::ofstream(path) << "audio.offsetMs = 25\n";
    CalibrationRoom room(f.shell, {&device, path, {}});
    room.open();
    ASSERT_EQ(f.run("tap bES\ntap bStart\n" + look(55) + "tap bNext\n"), 0) << f.err.str();
    EXPECT_EQ(room.step(), CalibrationRoom::Step::ListenResult);
    EXPECT_NE(room.stateJson().find("Aquí no puede sonar nada"), std::string::npos)
        << room.stateJson();
    ASSERT_EQ(f.run("tap bSave\n"), 0) << f.err.str();
    EXPECT_EQ(room.step(), CalibrationRoom::Step::Saved);
    EXPECT_EQ(read(path), "audio.offsetMs = 25\ninput.offsetMs = 55\n");
    std::filesystem::remove(path);
}

std::string shownText(const CalibrationRoom& room) {
    const std::string json = room.stateJson();
    return json.substr(json.find("\"text\":"));
}

// What a result says, in each language: plain words, the figure with its direction, and no
// setting's key or signed raw figure.
struct Wording {
    const char* name;
    const char* idioma;
    int lookLate, listenLate;  // the taps' lateness in each step (ms)
    const char* lookSays;
    const char* listenSays;
};

const Wording kWordings[] = {
    {"LateEN", "EN", 40, 80, "Your taps land 40 ms late; the game will allow for it.",
     "You hear the sound 40 ms late; the game will allow for it."},
    {"LateES", "ES", 40, 80, "Tus toques llegan 40 ms tarde; el juego lo tendrá en cuenta.",
     "Oyes el sonido 40 ms tarde; el juego lo tendrá en cuenta."},
    // Taps ahead of the light count as on time; a sound ahead of the picture keeps its sign.
    {"EarlyEN", "EN", -30, -60, "Your taps land 30 ms before the light",
     "You hear the sound 60 ms before the picture shows"},
    {"EarlyES", "ES", -30, -60, "Tus toques llegan 30 ms antes de la luz",
     "Oyes el sonido 60 ms antes de ver la imagen"},
    {"OnTimeEN", "EN", 0, 0, "Your taps land right on time", "You hear the sound right on time"},
    // Far later than three quarters of a beat: measured, not wrapped to an early figure.
    {"VeryLateSoundEN", "EN", 20, 920, "Your taps land 20 ms late",
     "You hear the sound 900 ms late; the game will allow for it."},
};

class ResultWording : public ::testing::TestWithParam<Wording> {};

TEST_P(ResultWording, SaysWhatTheTapsShowedInPlainWords) {
    const Wording& w = GetParam();
    ShellFixture f;
    LateDevice device(f.scheduler, true, 0);
    CalibrationRoom room(f.shell, {&device, settingsPath(), {}});
    room.open();
    ASSERT_EQ(f.run(std::string("tap b") + w.idioma + "\ntap bStart\n" + look(w.lookLate)), 0)
        << f.err.str();
    ASSERT_EQ(room.step(), CalibrationRoom::Step::LookResult) << room.stateJson();
    EXPECT_NE(shownText(room).find(w.lookSays), std::string::npos) << room.stateJson();
    ASSERT_EQ(f.run("tap bNext\n" + listen(w.listenLate)), 0) << f.err.str();
    ASSERT_EQ(room.step(), CalibrationRoom::Step::ListenResult) << room.stateJson();
    const std::string said = shownText(room);
    EXPECT_NE(said.find(w.listenSays), std::string::npos) << said;
    for (const char* raw : {"offsetMs", "-", "\u2212", " after"}) {
        EXPECT_EQ(said.find(raw), std::string::npos) << raw << " in " << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ResultWording, ::testing::ValuesIn(kWordings),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step counts its beats as they come: step 1 on the flashes, step 2 on the player's taps
// (it shows nothing on the beat).
TEST(Calibration, EachStepShowsItsProgress) {
    ShellFixture f;
    LateDevice device(f.scheduler, true, 0);
    CalibrationRoom room(f.shell, {&device, settingsPath(), {}});
    room.open();
    // Five flashes: at 1000, 1750, ..., 4000 ms.
    ASSERT_EQ(f.run("tap bEN\ntap bStart\nwait 4100"), 0) << f.err.str();
    EXPECT_NE(room.stateJson().find("\"progress\":5"), std::string::npos) << room.stateJson();
    EXPECT_EQ(f.shell.screen().find("progress")->caption, "Beat 5 of 16");
    // Taps with the eleven flashes left, then step 2.
    std::string rest;
    TimeUs at = millis(4100);
    for (int k = 5; k < CalibrationRoom::kBeats; ++k) {
        const TimeUs due = CalibrationRoom::kLeadIn + CalibrationRoom::kBeatPeriod * k + millis(40);
        rest += "wait " + std::to_string((due - at) / kMicrosPerMilli) + "\ntap pad\n";
        at = due;
    }
    rest += "wait " + std::to_string((millis(14000) - at) / kMicrosPerMilli) + "\n";
    ASSERT_EQ(f.run(rest + "tap bNext\nwait 3020\ntap pad"), 0) << f.err.str();
    // By 3020 ms the clicks of beats 0, 1 and 2 have sounded (beat 3 is the bar's rest).
    EXPECT_EQ(f.shell.screen().find("progress")->caption, "Beat 3 of 18");
}

// A settings file with a mistake of its own still takes the calibration: only the offsets'
// lines change, every other byte stays, the mistake too.
TEST(Calibration, SavingKeepsAFileWithAMistakeAsItIs) {
    ShellFixture f;
    LateDevice device(f.scheduler, true, 0);
    const std::string path = settingsPath();
    std::ofstream(path) << "# mine\nbogus.key = 1\ninput.offsetMs = 5  # a guess\nads.unit = x\n";
    CalibrationRoom room(f.shell, {&device, path, {}});
    room.open();
    ASSERT_EQ(f.run("tap bEN\ntap bStart\n" + look(40) + "tap bNext\n" + listen(90) + "tap bSave"),
              0)
        << f.err.str();
    EXPECT_NE(room.stateJson().find("\"saved\":true"), std::string::npos) << room.stateJson();
    EXPECT_EQ(read(path),
              "# mine\nbogus.key = 1\ninput.offsetMs = 40  # a guess\nads.unit = x\n"
              "audio.offsetMs = 50\n");
    std::filesystem::remove(path);
}

// The settings screen's calibration: in the shell's language, back to the settings screen, and
// what it saves is in force for the next level without a restart.
TEST(Calibration, FromTheSettingsScreenTheNextPlayUsesTheSavedOffsets) {
    const std::string path = settingsPath();
    std::filesystem::remove(path);
    ShellFixture f;
    f.shell.playerSettings().setFile(path);
    f.startAsGuest("Ana", "EN");
    ASSERT_EQ(f.run("tap bAjustes\ntap bCalibrar"), 0) << f.err.str();
    CalibrationRoom* room = f.rooms.calibration();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->step(), CalibrationRoom::Step::Intro) << "no language step in the game";
    ASSERT_EQ(f.run("tap bStart\n" + look(60) + "tap bNext\n" + listen(100) + "tap bSave"), 0)
        << f.err.str();
    EXPECT_NE(room->stateJson().find("The game uses it from now on"), std::string::npos)
        << room->stateJson();
    EXPECT_EQ(read(path), "input.offsetMs = 60\naudio.offsetMs = 40\n");
    ASSERT_EQ(f.run("tap bQuit"), 0) << f.err.str();
    EXPECT_EQ(f.screen(), "ajustes");
    EXPECT_EQ(f.rooms.calibration(), nullptr);
    EXPECT_EQ(f.shell.settings().millis("input.offsetMs"), 60);
    EXPECT_EQ(f.shell.settings().millis("audio.offsetMs"), 40);
    ASSERT_EQ(f.run("goto lvl1_1\nticks 2"), 0) << f.err.str();
    ASSERT_NE(f.rooms.currentStage(), nullptr);
    EXPECT_EQ(f.rooms.currentStage()->inputDelay(), millis(60));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace gira::testing
