// The latency calibration (`gira --calibrate`, and the settings screen's): the two latency offsets
// measured from the player's taps, on screens of the room's own shown through the shell. The
// flow: the language (not in the game: it has its own), an intro, step 1 (a light flashes on a
// steady beat in silence; the taps' lateness is the input offset), its result, step 2 (the same
// beat as clicks in bars whose fourth beat is silent, nothing to see; the taps' lateness on the
// song's clock less the input offset is the audio offset), its result, and the offsets written
// into the user's settings file (and, in the game, in force at once).
#pragma once

#include <functional>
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
    // In the game: no language step (the shell's language), and leaving calls this instead of
    // closing the app.
    std::function<void()> leave;
};

class CalibrationRoom {
  public:
    enum class Step { Language, Intro, Look, LookResult, Listen, ListenResult, Saved };

    // Beats of each step, and how long before the first one the step starts.
    static constexpr TimeUs kBeatPeriod = millis(750);  // 80 a minute: room for late taps
    static constexpr int kBeats = 16;
    static constexpr TimeUs kLeadIn = millis(1000);
    // Step 2: six bars of four beats, the fourth silent (18 clicks). The rests let lateness
    // be told from lateness a beat later, so the whole range of audio.offsetMs is measured.
    static constexpr int kListenBeats = 24;
    static constexpr int kListenBar = 4;
    // Step 2 ends this long after its last beat: room for the latest taps the range allows.
    static constexpr TimeUs kListenTail = millis(1500);
    static TapBeats lookGrid() { return {kLeadIn, kBeatPeriod, kBeats, 0}; }
    static TapBeats listenGrid() { return {kLeadIn, kBeatPeriod, kListenBeats, kListenBar}; }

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
    void leave();
    void showProgress(int beat);
    // The moment of the tap being handled (a finger's own, else the present), on the
    // scheduler's clock, and that moment on the song's clock.
    TimeUs tapMoment() const;
    TimeUs songTime(TimeUs at);
    bool inGame() const { return static_cast<bool>(ports_.leave); }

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
    int progress_ = 0;     // beats of the running step so far
    bool saved_ = false;
};

}  // namespace gira
