// `gira --calibrate`: the two latency offsets measured from the player's taps, on screens of the
// room's own shown through the shell. The flow: the language, an intro, step 1 (a light flashes
// on a steady beat in silence; the taps' lateness is the input offset), its result, step 2 (the
// same beat as clicks, nothing to see; the taps' lateness on the song's clock less the input
// offset is the audio offset), its result, and the offsets written into the user's settings file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calibrate/TapOffset.h"
#include "engine/SongClock.h"
#include "platform/Audio.h"
#include "shell/GameShell.h"

namespace gira {

struct CalibrationPorts {
    // The window's sound; null in a headless run, where the clicks keep time by the clock alone.
    Audio* audio = nullptr;
    std::string settingsFile;  // the user's settings.conf
};

class CalibrationRoom {
  public:
    enum class Step { Language, Intro, Look, LookResult, Listen, ListenResult, Saved };

    // Beats of each step, and how long before the first one the step starts.
    static constexpr TimeUs kBeatPeriod = millis(750);  // 80 a minute: room for late taps
    static constexpr int kBeats = 16;
    static constexpr TimeUs kLeadIn = millis(1000);

    CalibrationRoom(GameShell& shell, CalibrationPorts ports);
    ~CalibrationRoom();
    CalibrationRoom(const CalibrationRoom&) = delete;
    CalibrationRoom& operator=(const CalibrationRoom&) = delete;

    // Shows the first screen.
    void open();
    // A tap from a key (pointer and touch taps land on the screen's pad).
    void tap();
    Step step() const { return step_; }
    // The dump's "stage" object: the step, its figures and the text shown.
    std::string stateJson() const;

  private:
    void show(Step step);
    void build(Clip& root);
    void startBeats();
    void beat(int k);
    void finishBeats();
    void save();
    TimeUs songTime();

    GameShell& shell_;
    CalibrationPorts ports_;
    std::string idioma_;
    Step step_ = Step::Language;
    std::uint64_t run_ = 0;  // bumped on each start: stale beats of an earlier run do nothing
    TapBeats grid_;          // in scheduler time (step 1) or in song time (step 2)
    SongClock songClock_;
    std::vector<TimeUs> taps_;
    TapOffset lastOffset_;
    std::optional<int> inputMs_;
    std::optional<int> heardMs_;
    std::optional<int> audioMs_;
    std::string message_;  // a save's outcome
    bool saved_ = false;
};

}  // namespace gira
