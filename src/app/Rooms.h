// The rooms wired to the shell: each adds its screens to the main sequence through the shell's
// ScreenContext (the tour, the guitar shop, the account screens, the rankings, the quiz, the
// settings and their calibration); the
// level screens are added here, with their stages and charts, and what scripts and the app ask
// of them (autoplay, the stage's state, sounds).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ShellLevelHost.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "quiz/QuizRound.h"
#include "rhythm/Replay.h"
#include "rhythm/StageEvents.h"

namespace gira {

class Audio;
class CalibrationRoom;
class GameShell;
class LevelStage;

class Rooms {
  public:
    // Adds the rooms' screens to the shell; the shell must outlive this object.
    explicit Rooms(GameShell& shell);
    ~Rooms();
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // Reads and checks every chart as part of the preload (a refused chart is logged with its
    // file, line and rule; its level then plays no notes).
    void preloadCharts();

    // Autoplay for the shown stage and every later one.
    void setAutoplay(bool on);
    bool autoplay() const { return autoplay_; }
    // Sounds and music follow the stages through these events (may be null).
    void setStageEvents(StageEvents* events) { events_ = events; }
    // The hold given to every level stage played from now on (watched replays need none).
    void setTapHold(TimeUs hold);

    // A lane's key (1..5): a tap on that lane's button, when it is on screen.
    void laneKey(int lane);

    // The level stage on screen, if a level screen is shown.
    LevelStage* currentStage() const;
    // The dump's "stage" object on a level screen; empty elsewhere.
    std::string stageJson() const;
    // A level's chart (loaded on first use when the preload has not read it).
    const NoteChart& chart(const LevelInfo& level);

    // The replay of the last play whose results were settled, if any.
    const std::optional<Replay>& lastReplay() const { return lastReplay_; }
    // Enters the replay's level and feeds the stage the replay's taps at their moments (only
    // those; autoplay and a finger change nothing there). False with a reason when the replay
    // is not of a level's chart as this game has it.
    bool watch(const Replay& replay, std::string& error, ScreenId backTo = screen::kTour);
    // The charts of every level, in level order.
    std::array<NoteChart, kLevelCount> charts();

    // The music quiz's state.
    QuizRound& quiz() { return *quiz_; }

    // The sound the settings screen's calibration plays its clicks on (null, the default: none,
    // and its step 2 keeps time by the clock alone).
    void setAudio(Audio* audio) { audio_ = audio; }
    // The settings screen's calibration while one of its screens is shown; null otherwise.
    CalibrationRoom* calibration() const;
    // Told when the calibration is left, just before the settings screen is entered again.
    std::function<void()> onCalibrationLeft;

  private:
    // A level's stage: a watched replay's when one waits for the level, else the player's.
    std::unique_ptr<Clip> makeStage(const LevelInfo& level);

    GameShell& shell_;
    ShellLevelHost host_;
    std::array<std::optional<NoteChart>, kLevelCount> charts_;
    std::unique_ptr<QuizRound> quiz_;
    bool autoplay_ = false;
    TimeUs tapHold_ = 0;
    StageEvents* events_ = nullptr;
    std::optional<Replay> lastReplay_;
    std::optional<Replay> watching_;  // fed to the next stage of its level
    ScreenId watchBackTo_;            // where the watched play's results lead back to
    class WatchHost;
    std::unique_ptr<WatchHost> watchHost_;  // the watched stage's
    std::unique_ptr<StageDriver> driver_;   // the latest level stage's
    Audio* audio_ = nullptr;
    std::unique_ptr<CalibrationRoom> calibration_;
};

}  // namespace gira
