// The screen of one level: a clip whose frames are the level's frames 1..results frame. It shows
// the song card at frame 2, starts the judgement at frame 99, launches the chart's notes, jumps
// to "fin" at the jump frame and stops on the results frame. Its children are the play field's
// named controls, so a script can tap `botonVerde` or read `score` by name.
//
// One display tick (tickTree), always in this order:
//   (a) every running note advances one frame (a note reaching its last frame is idle at once);
//   (b) the stage advances one frame and runs that frame's step (card, start, launches, jump,
//       results);
//   (c) the feedback clips advance;
//   (d) the display-tick handlers: `fControl` once bound at frame 99;
//   (e) on the tick that entered the results frame (the stage stopped there at (b)), the results
//       and rewards, reading the figures as (d) left them: a combo bonus or penalty due on that
//       tick is in what the results pay, the profile keeps and the result text says;
//   (*) with autoplay on, the autoplay taps (see setAutoplay).
// A note launched at tick T is therefore at frame 2 + k at tick T + k.
//
// A tap is judged at its moment: microseconds since the stage's creation (tick n starts at
// tickTime(n)), an integer decision (see noteOnTarget). Every judged tap is recorded with its
// moment and lane, so a play can be replayed tap for tap (rhythm/Replay.h): a tap at moment t
// replayed after every tick due by t + the input delay is judged exactly as it was.
//
// The input delay (the player's `input.offsetMs`) is how much later than the player saw it a tap
// reaches the stage. A tap arriving at moment T is judged at T - delay, where the notes were drawn
// when the player tapped: a note's frame on an earlier tick follows from its launch tick, since
// notes move one frame a tick. Everything else (scores, combos) is as at the arrival. A note that
// reaches the fail bar unhit is missed the delay later, unless a tap made before then arrives
// and hits that run of it; hits and misses are then kept per run (launch) of a lane's note.
//
// The hold (see setHold) is for taps that reach the stage later than their own moment says, by
// an amount that varies (a busy page delivers a touch when it can): a tap is judged at its moment
// even when that lies up to the hold before the current tick, and everything a tap or a miss does
// to the figures is settled the hold (in whole ticks, K) late, tick by tick in the order a stage
// with no hold would have done it: the figures of tick j (its combo checks and misses, then the
// taps that arrived during it) are settled on tick j + K + 1 (the checks on j + K). So a play
// whose taps all arrive within the hold pays what the same taps arriving on time pay, and its
// replay (which knows no hold) agrees. What a tap shows and sounds (its flash, the feedback, the
// hit or wrong-tap event) comes at once; the score, the star bar and the misses come the hold
// late. With no input delay the misses are decided as the stage with no hold decides them (a
// note at the fail bar with its hit flag down), with a delay as the delayed stage does. A tap
// arriving after the results frame is not judged, whatever its moment.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/Control.h"
#include "engine/Time.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "rhythm/HitTiming.h"
#include "rhythm/Judgement.h"
#include "rhythm/LevelHost.h"
#include "rhythm/NoteClip.h"
#include "rhythm/StageEvents.h"

namespace gira {

struct TimedTap {
    TimeUs at;  // the tap's moment on the clock of whoever delivers it
    Lane lane;
    friend bool operator==(const TimedTap&, const TimedTap&) = default;
};

class LevelStage final : public Clip {
  public:
    // Created at its frame 1, playing. `events` may be null and may be set later.
    LevelStage(const LevelInfo& level, const NoteChart& chart, LevelHost& host,
               StageEvents* events = nullptr);

    void tickTree() override;

    // Autoplay: at the end of every tick, each lane in lane order whose note overlaps its
    // target with hit flag 0, and has reached its centred frame (or is relaunched before it gets
    // there), gets one tap through its button, as a player's tap at the tick's own moment (so
    // its replay, a tap at that moment after the tick, is judged the same). A note tapped on its
    // centred frame is hit with no timing error. With an input delay, see autoplayTaps.
    void setAutoplay(bool on) { autoplay_ = on; }
    void setEvents(StageEvents* events) { events_ = events; }
    // The moment (µs since the stage's creation) of the taps that follow, instead of the host's
    // (a runner that knows each tap's timestamp sets it around the tap); nullopt gives the
    // host's back.
    // The moment set is the judged one, the input delay already taken off (a replay's moments).
    void setTapMoment(std::optional<TimeUs> moment) { tapMoment_ = moment; }
    // Set before the judgement starts, not changed during a play (its replay keeps one delay).
    void setInputDelay(TimeUs delay) { inputDelay_ = delay; }
    TimeUs inputDelay() const { return inputDelay_; }
    // The hold (>= 0): how late after its moment a tap may reach the stage and still be judged at
    // that moment; misses are decided the hold later (on top of the input delay), taps are not
    // shifted. Set before the judgement starts; it may change during a play (a host measuring
    // how late its input comes), but not from or to 0. A replay needs none.
    void setHold(TimeUs hold);
    TimeUs hold() const { return hold_; }
    // The taps judged so far, in the order judged; taps after the results are not judged.
    const std::vector<TimedTap>& judgedTaps() const { return judgedTaps_; }
    // A watched replay: only taps with a moment set (the replay's) are judged; a finger on the
    // play field and autoplay change nothing.
    void setWatching(bool on) { watching_ = on; }

    // Handlers run at step (d) of every tick; `fControl` is bound here at frame 99.
    HandlerSet onDisplayTick;

    const LevelInfo& level() const { return level_; }
    int finFrame() const { return level_.jumpFrame + 1; }
    // Ticks run since the stage was created; frame f is entered at tick f - 1 (until the jump).
    std::int64_t ticks() const { return ticks_; }
    bool hasLane(Lane lane) const;

    const JudgementValues& values() const { return values_; }
    StageSnapshot snapshot() const;
    const LaneTally& tally() const { return tally_; }
    // Each hit's timing error per lane (rhythm/HitTiming.h), in the order hit.
    const HitErrors& hitErrors() const { return hitErrors_; }
    // What the results frame paid; nothing before it.
    const std::optional<LevelResult>& results() const { return results_; }

    // The lane's controls; only for the level's lanes.
    NoteClip& note(Lane lane) const { return *lanes_[static_cast<int>(lane)].note; }
    Button& button(Lane lane) const { return *lanes_[static_cast<int>(lane)].button; }
    Graphic& target(Lane lane) const { return *lanes_[static_cast<int>(lane)].target; }

    Graphic& barraFallo() const { return *barraFallo_; }
    StarBar& barraEstrellas() const { return *barraEstrellas_; }
    TextField& score() const { return *score_; }
    FeedbackClip& good() const { return *good_; }
    FeedbackClip& bad() const { return *bad_; }
    FeedbackClip& movCombo() const { return *movCombo_; }
    FeedbackClip& guitar() const { return *guitar_; }
    FeedbackClip& movComboNeg() const { return *movComboNeg_; }
    TextField& tSong() const { return *tSong_; }
    // Drawing-only pieces (no judgement reads them): the intro art behind the song card, a
    // flash per lane (a hit at the target, a miss at the fail bar, a wrong tap at the button),
    // and the results pictures, filled once the results have run.
    Graphic& songIntro() const { return *songIntro_; }
    FeedbackClip& laneFlash(Lane lane) const { return *lanes_[static_cast<int>(lane)].flash; }
    Graphic& resultsPanel() const { return *resultsPanel_; }
    // Captions after the results: laneStats<Lane> "hits misses wrongTaps launches";
    // laneTiming<Lane> the lane's timing (timingCaption), drawn over the lane's row;
    // resultsStars "<porcentaje in hundredths> <star-bar fans>"; resultsScore, resultsFans,
    // resultsCash the figures; resultsPanel the song card. Their `value` runs 0..1 as the
    // pictures come in.
    Graphic& laneStats(Lane lane) const { return *lanes_[static_cast<int>(lane)].stats; }
    Graphic& laneTiming(Lane lane) const { return *lanes_[static_cast<int>(lane)].timing; }
    TextField& tResultado() const { return *tResultado_; }
    Button& bVolver() const { return *bVolver_; }

  private:
    struct LanePieces {
        Button* button = nullptr;
        NoteClip* note = nullptr;
        Graphic* target = nullptr;
        FeedbackClip* flash = nullptr;  // drawing only
        Graphic* stats = nullptr;       // drawing only: the lane's bars on the results frame
        Graphic* timing = nullptr;      // drawing only: the lane's timing strip there
    };

    void buildPlayfield();
    void runFrame(int frame);
    void startJudgement();
    void launch(Lane lane, int frame);
    // The tap handlers, bound to the lane buttons at frame 99 under their names (`botonVerde`
    // -> `fVerde`, ...), and the tick check `fControl`, bound to the display tick then.
    void tapLane(Lane lane);
    void fControl();
    // A wrong tap's or a miss's common part: star bar, score, feedback and combos.
    void penalise(bool countsAsFallo);
    void autoplayTaps();
    // Whether lane i's note launched on tick `run` is launched again before it is centred.
    bool relaunchedBeforeCentred(int i, std::int64_t run) const;
    // Whether lane i's note is drawn over its target at `moment` (µs since creation), at most the
    // input delay before the current tick: for the current tick as drawn now, for an earlier one
    // as it was drawn then.
    // The run (its launch tick) that is on target, or nothing.
    std::optional<std::int64_t> onTargetAt(int i, TimeUs moment) const;
    // fControl's miss of lane i's note at the fail bar.
    void miss(int i);
    // With an input delay or a hold: a note seen at the fail bar unhit is due to be missed the
    // delay later; the misses due by `when` are decided.
    void watchFailBar(int i);
    void decideMisses(int i, TimeUs when);
    // What fControl does for the figures of tick `tick`: combo checks, the score shown, misses.
    void judgeTick(std::int64_t tick);
    // A judged tap, with what it does to the figures (run: the run it hit; nothing: a wrong tap).
    struct JudgedTap {
        std::int64_t tick;  // the tick it arrived in, as a stage with no hold would have it
        TimedTap tap;
        std::optional<std::int64_t> run;
        TimeUs error;
    };
    void settleTap(const JudgedTap& t);
    // With a hold: settles every tick's figures up to and including `tick` (see above).
    void settleTo(std::int64_t tick);
    bool runHit(int i, std::int64_t run) const { return decidedRuns_[i].count(run) != 0; }
    void showPlayfield(bool shown);
    void buildResultsPictures();
    void flashLane(Lane lane, const char* kind, const Box& at);
    // Per-tick drawing state: the intro's progress, the results' entrance.
    void updateDrawing();
    // Step (e) of the results tick: runs the results and rewards, shows the result text, the
    // pictures of the play and the return button.
    void onResults();
    void fillResultsPictures();

    const LevelInfo& level_;
    LevelHost& host_;
    std::optional<LevelResult> results_;
    StageEvents* events_;
    std::optional<TimeUs> tapMoment_;
    std::vector<TimedTap> judgedTaps_;
    std::multimap<int, Lane> launchesByFrame_;
    std::array<std::vector<std::int64_t>, kLaneCount> launchTicks_;  // per lane, in order
    TimeUs inputDelay_ = 0;
    TimeUs hold_ = 0;
    std::int64_t holdTicks_ = 0;  // K: whole ticks spanning at least the hold
    // With an input delay or a hold: per lane, the runs decided (hit, or missed), and the runs at
    // the fail bar unhit with the moment their miss is due; the run last judged a hit (at once).
    struct DueMiss {
        std::int64_t run;
        TimeUs due;
    };
    std::array<std::set<std::int64_t>, kLaneCount> decidedRuns_;
    std::array<std::vector<DueMiss>, kLaneCount> dueMisses_;
    std::array<std::int64_t, kLaneCount> judgedHitRun_{-1, -1, -1, -1, -1};
    // With a hold: the taps judged but not yet settled, by moment; the ticks settled so far.
    std::vector<JudgedTap> unsettled_;
    // With a hold and no delay: each note's hit flag as the stage with no hold had it, settled.
    std::array<int, kLaneCount> settledHitFlag_{};
    std::int64_t settledTick_ = 0;
    std::int64_t startTick_ = 0;
    std::array<LanePieces, kLaneCount> lanes_{};
    std::vector<FeedbackClip*> feedback_;
    std::vector<Control*> playfield_;
    Graphic* barraFallo_ = nullptr;
    StarBar* barraEstrellas_ = nullptr;
    TextField* score_ = nullptr;
    FeedbackClip* good_ = nullptr;
    FeedbackClip* bad_ = nullptr;
    FeedbackClip* movCombo_ = nullptr;
    FeedbackClip* guitar_ = nullptr;
    FeedbackClip* movComboNeg_ = nullptr;
    TextField* tSong_ = nullptr;
    TextField* tResultado_ = nullptr;
    Button* bVolver_ = nullptr;
    Graphic* songIntro_ = nullptr;
    Graphic* resultsPanel_ = nullptr;
    std::vector<Control*> resultsPictures_;
    std::int64_t resultsTick_ = -1;
    bool resultsDue_ = false;  // the results frame was entered in this tick's step (b)

    JudgementValues values_;
    LaneTally tally_{};
    HitErrors hitErrors_{};
    std::int64_t ticks_ = 0;
    bool autoplay_ = false;
    bool watching_ = false;
};

}  // namespace gira
