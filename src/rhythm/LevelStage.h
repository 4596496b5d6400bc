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
// The stage decides nothing: it draws a Judge (rhythm/Judge.h), which it ticks at step (d) and
// hands every tap as it reaches the stage, stamped with that moment (microseconds since the
// stage's creation; tick n starts at tickTime(n)). What a tap shows and sounds (its flash, the
// feedback, the hit or wrong-tap event) comes at once from the judge's verdict; the score, the
// star bar, the misses and the combos as the judge settles them. Every judged tap is recorded
// with its moment and lane, so a play can be replayed tap for tap (rhythm/Replay.h).
//
// The input delay (the player's `input.offsetMs`) is how much later than the player saw it a tap
// reaches the stage: a tap arriving at T is judged at T - delay, where the notes were drawn when
// the player tapped. The hold (see setHold) is for taps that reach the stage later than their
// own moment says, by an amount that varies (a busy page delivers a touch when it can): a tap is
// judged at its moment even when that lies up to the hold before the current tick. Neither
// changes what a play pays: the judge settles the figures in the order of the taps' moments, a
// delay plus the hold after them. A tap arriving after the results frame is not judged.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Control.h"
#include "engine/Time.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "rhythm/HitTiming.h"
#include "rhythm/Judge.h"
#include "rhythm/Judgement.h"
#include "rhythm/LevelHost.h"
#include "rhythm/NoteClip.h"
#include "rhythm/Replay.h"
#include "rhythm/StageEvents.h"

namespace gira {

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
    // shifted. Set before the judgement starts, like the delay; a replay needs none.
    void setHold(TimeUs hold);
    TimeUs hold() const { return hold_; }
    // The taps judged so far, in the order judged; taps after the results are not judged.
    const std::vector<TimedTap>& judgedTaps() const;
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
    const HitErrors& hitErrors() const;
    // The judge (from frame 99 on), and the plan of the level's chart it judges by.
    const Judge* judge() const { return judge_.get(); }
    const LevelPlan& plan() const { return plan_; }
    // What the results frame paid; nothing before it.
    const std::optional<LevelResult>& results() const { return results_; }
    // The play's replay, made as the results settled (the one its score report carries).
    const std::optional<Replay>& replay() const { return replay_; }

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
    // -> `fVerde`, ...), and the tick check `fControl`, bound to the display tick then: each
    // hands its part to the judge.
    void tapLane(Lane lane);
    void fControl();
    // Draws what the judge settled since last time (misses, combos) and reads its figures.
    void followJudge();
    void syncValues();
    void autoplayTaps();
    // Whether lane i's note launched on tick `run` is launched again before it is centred.
    bool relaunchedBeforeCentred(int i, std::int64_t run) const;
    void showPlayfield(bool shown);
    // The results' line that the play is kept on this device, while the host says so.
    void showKept();
    void buildResultsPictures();
    void flashLane(Lane lane, const char* kind, const Box& at);
    // Per-tick drawing state: the intro's progress, the results' entrance.
    void updateDrawing();
    // Step (e) of the results tick: runs the results and rewards, shows the result text, the
    // pictures of the play and the return button.
    void onResults();
    void fillResultsPictures();

    const LevelInfo& level_;
    LevelPlan plan_;
    std::uint64_t chartDigest_;
    LevelHost& host_;
    std::optional<Replay> replay_;
    std::optional<LevelResult> results_;
    StageEvents* events_;
    std::optional<TimeUs> tapMoment_;
    std::multimap<int, Lane> launchesByFrame_;
    std::array<int, kLaneCount> launches_{};  // launched so far, per lane
    TimeUs inputDelay_ = 0;
    TimeUs hold_ = 0;
    std::unique_ptr<Judge> judge_;  // from frame 99 on
    std::size_t followed_ = 0;      // the judge's events drawn so far
    // Autoplay with a delay: per lane, the run it last hit.
    std::array<int, kLaneCount> autoplayHitRun_{-1, -1, -1, -1, -1};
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
    Graphic* replayMark_ = nullptr;  // shown on a watched play's results
    std::vector<Control*> resultsPictures_;
    std::int64_t resultsTick_ = -1;
    bool resultsDue_ = false;  // the results frame was entered in this tick's step (b)
    bool keptShown_ = false;   // the results say the play waits on this device for the server

    JudgementValues values_;
    LaneTally tally_{};
    std::int64_t ticks_ = 0;
    bool autoplay_ = false;
    bool watching_ = false;
};

}  // namespace gira
