// The judgement of a play, with nothing drawn: the level's chart, the taps at their moments and
// the input delay in; the figures, each lane's tallies and timing, and the ordered events out.
//
// A note's position is a function of its frame, and its frame a function of the tick and its
// lane's launches, so everything the stage's boxes decided is worked out once per level
// (LevelPlan): each run of a lane's note (a launch, up to its relaunch or its return to idle),
// the tick it first lies over the fail bar, and whether it ever lies over its target. A tap is a
// hit when its lane's note lies over the target at the tap's moment (noteOnTarget, on integers).
//
// One display tick's judgement (tick j, its check): the lanes' notes that return to idle clear
// their hit flags; from tick 98 (frame 99) on, the tick check runs: the score shown, the combo
// bonus, the combo penalty, then the misses lane by lane. A tap whose moment lies in tick j is
// judged after tick j's check, in the order of the taps' moments (equal moments: the order they
// came in). That order (the order of a play with no delay, its taps on time) decides every
// figure, whatever the input delay and however late within the hold the taps come: so a play
// pays the same with any delay and any hold, and its replay pays the same again.
//
// Live (the stage): tick(n) runs on each display tick, tap() as each tap reaches the stage. A
// tap's verdict (hit or wrong tap) is known at once; what it does to the figures, and the tick
// checks (combos, misses), are settled once no tap judged earlier can still come: the delay plus
// the hold after their moment. Batch (a replay's check): judgePlay.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Time.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "rhythm/HitTiming.h"

namespace gira {

struct TimedTap {
    TimeUs at;  // the tap's moment on the clock of whoever delivers it
    Lane lane;
    friend bool operator==(const TimedTap&, const TimedTap&) = default;
};

// One run of a lane's note: launched on tick `launch`, running until tick `end` (its relaunch or
// its return to idle, whichever comes first).
struct NoteRun {
    std::int64_t launch = 0;
    std::int64_t end = 0;
    bool returnsIdle = false;    // ends by returning to idle at `end` (its hit flag cleared)
    std::int64_t failTick = -1;  // the first tick it lies over the fail bar, -1: never
    bool reachesTarget = false;  // it lies over its target at some moment of its run
};

// What a level's chart means for the judgement, worked out once (it never changes after, so one
// plan serves every play of its level at once). Every lane's runs lie in one array, lane by lane.
class LevelPlan {
  public:
    // The chart's launches on lanes the level lacks or outside its frames launch nothing.
    LevelPlan(const LevelInfo& level, const NoteChart& chart);

    const LevelInfo& level() const { return *level_; }
    int lanes() const { return level_->lanes; }
    std::int64_t startTick() const { return startTick_; }
    std::int64_t resultsTick() const { return resultsTick_; }
    std::span<const NoteRun> runs(int lane) const {
        const auto i = static_cast<std::size_t>(lane);
        return {runs_.data() + first_[i], first_[i + 1] - first_[i]};
    }
    // Every lane's runs together: run `run` of lane `lane` is number runIndex(lane, run).
    std::size_t runCount() const { return runs_.size(); }
    std::size_t runIndex(int lane, int run) const {
        return first_[static_cast<std::size_t>(lane)] + static_cast<std::size_t>(run);
    }
    // The run on its target at `moment` (index into runs(lane)), or nothing.
    std::optional<int> runOnTarget(int lane, TimeUs moment) const;
    // The run of the lane's note on tick `tick` (the last launched by then), or -1.
    int runAt(int lane, std::int64_t tick) const;
    // The note's frame on tick `tick`: 1 idle, 2.. on its run.
    int noteFrame(int lane, std::int64_t tick) const;
    // The tick a run is centred on its target.
    static std::int64_t centredTick(const NoteRun& run) {
        return run.launch + kTicksLaunchToTarget;
    }

    // What the ticks bring, in tick order: a run returning to idle, a run at the fail bar.
    struct Mark {
        std::int64_t tick;
        int lane;
        int run;
        bool idle;  // true: the run returns to idle; false: it reaches the fail bar
    };
    const std::vector<Mark>& marks() const { return marks_; }

  private:
    const LevelInfo* level_;
    std::int64_t startTick_;
    std::int64_t resultsTick_;
    std::array<std::size_t, kLaneCount + 1> first_{};  // lane i: runs_[first_[i], first_[i + 1])
    std::vector<NoteRun> runs_;
    std::vector<Mark> marks_;
};

struct JudgeEvent {
    enum class Kind : std::uint8_t { Hit, WrongTap, Miss, ComboBonus, ComboPenalty };
    Kind kind;
    Lane lane;          // Verde for the combo events
    std::int64_t tick;  // the tick it is judged in
    friend bool operator==(const JudgeEvent&, const JudgeEvent&) = default;
};
std::string eventName(JudgeEvent::Kind kind);

// The judgement's running numbers. The star bar is kept in whole hundredths.
struct JudgeFigures {
    std::int64_t puntuacion = 0;
    int starHundredths = 50;  // porcentaje x 100
    int combo = 0;
    int comboNeg = 0;
    int cuentaFallos = 0;
    std::int64_t shownScore = 0;  // the score as the last tick check showed it
    double porcentaje() const { return starHundredths / 100.0; }
    friend bool operator==(const JudgeFigures&, const JudgeFigures&) = default;
};

struct LaneFigures {
    int hits = 0;  // taps on target (several on one note are several hits)
    int misses = 0;
    int wrongTaps = 0;
    int launches = 0;
    int notes = 0;  // the runs that came into play: hit, or missed
    friend bool operator==(const LaneFigures&, const LaneFigures&) = default;
};
using LaneFiguresTable = std::array<LaneFigures, kLaneCount>;

// What a play's results read of the player: the guitar whose multiplier applies, and the
// achievements not yet held (bit n - 1 for achievement n).
struct PlayerFacts {
    int guitar = 1;
    unsigned unheld = 0;
};

// What a finished play pays, as the results frame works it out.
struct PlayPay {
    int score = 0;  // after the guitar multiplier
    int fans = 0;   // star-bar fans plus the achievements' fans
    int cash = 0;
    std::vector<int> granted;  // in the order granted
    friend bool operator==(const PlayPay&, const PlayPay&) = default;
};
PlayPay payOf(const LevelInfo& level, const JudgeFigures& figures, const PlayerFacts& facts);

class Judge {
  public:
    explicit Judge(const LevelPlan& plan, TimeUs delay = 0, TimeUs hold = 0);

    const LevelPlan& plan() const { return *plan_; }
    TimeUs delay() const { return delay_; }
    TimeUs hold() const { return hold_; }

    // Display tick `n` has come (ticks come in order from 0; a skipped one is run too). On the
    // results tick everything up to it is settled and the play is over.
    void tick(std::int64_t n) {
        if (n > ticks_ && n < quietTo_) {
            // Nothing is due on these ticks: their checks only show the score.
            ticks_ = n;
            settledTick_ = n;
            settledTo_ = std::max(settledTo_, tickTime(n));
            if (n >= plan_->startTick()) figures_.shownScore = figures_.puntuacion;
            return;
        }
        tickDue(n);
    }
    // A tap reaching the stage at `arrival` (µs since the stage's creation, the tick now running
    // being the last one given to tick()): judged at arrival - delay. An arrival after the current
    // tick counts as its last µs, one more than the hold before it as the hold before it; a
    // moment before what is already settled counts as the first moment not settled. Nothing
    // before the judgement starts or once the play is over. The verdict: the run hit (its
    // moment's distance from the run's centre), or a wrong tap.
    struct Verdict {
        TimedTap judged;
        std::optional<int> run;  // the run hit; nothing: a wrong tap
        TimeUs error = 0;        // a hit's timing error
    };
    std::optional<Verdict> tap(Lane lane, TimeUs arrival);

    // The batch form: every tap in order at its moment (as judged), then the play to its end.
    void feed(std::span<const TimedTap> taps);

    bool over() const { return over_; }
    std::int64_t ticks() const { return ticks_; }
    const JudgeFigures& figures() const { return figures_; }
    const LaneFiguresTable& lanes() const { return lanes_; }
    const HitErrors& hitErrors() const { return errors_; }
    HitErrors takeHitErrors() { return std::move(errors_); }
    // The settled events, in the order settled; the taps settled, in the order judged.
    const std::vector<JudgeEvent>& events() const { return events_; }
    const std::vector<TimedTap>& judgedTaps() const { return judged_; }
    // The lane's hit flag as settled.
    int hitFlag(int lane) const { return flags_[static_cast<std::size_t>(lane)]; }
    // Whether the run was hit (at once, unsettled taps included).
    bool runHit(int lane, int run) const;
    // Events are kept only with this on (the batch check needs none).
    void keepEvents(bool on) { keepEvents_ = on; }

  private:
    void tickDue(std::int64_t n);
    // A tap's verdict at moment `at` (in tick k); marks the run hit at once.
    Verdict verdict(Lane lane, std::int64_t k, TimeUs at);
    // Works out quietTo_ after the state has moved.
    void findQuiet();
    void settle(TimeUs horizon);
    // Runs the tick checks up to tick `lastDue` (no tap before it still to come).
    void settleChecksTo(std::int64_t lastDue);
    void checkTick(std::int64_t j);
    void applyTap(const Verdict& v, std::int64_t tick);
    void penalise(bool countsAsFallo);
    void emit(JudgeEvent::Kind kind, Lane lane, std::int64_t tick);

    const LevelPlan* plan_;
    TimeUs delay_;
    TimeUs hold_;
    std::int64_t ticks_ = -1;        // the last display tick given
    std::int64_t settledTick_ = -1;  // the last tick whose check is settled
    TimeUs settledTo_ = 0;           // no tap before this moment can still be judged
    std::size_t nextMark_ = 0;
    // Taps on time, nothing pending, every check up to ticks_ settled: the ticks before this one
    // need nothing but the score shown (-1: not so).
    std::int64_t quietTo_ = -1;
    bool over_ = false;
    bool keepEvents_ = true;
    JudgeFigures figures_;
    LaneFiguresTable lanes_{};
    HitErrors errors_{};
    std::array<int, kLaneCount> flags_{};
    std::array<int, kLaneCount> lastRun_{-1, -1, -1, -1, -1};  // per lane: the run last found
    // Per run (by the plan's runIndex): kHitSettled, kMissed, kTapped.
    std::vector<std::uint8_t> runState_;
    std::vector<Verdict> pending_;  // judged, not yet settled, by moment
    std::vector<JudgeEvent> events_;
    std::vector<TimedTap> judged_;
};

// A whole play judged at once, as a replay's check does.
struct JudgedPlay {
    JudgeFigures figures;
    LaneFiguresTable lanes{};
    PlayPay pay;
    HitErrors errors{};
    std::vector<JudgeEvent> events;  // only with `events` asked
};
JudgedPlay judgePlay(const LevelPlan& plan, std::span<const TimedTap> taps, TimeUs delay,
                     const PlayerFacts& facts, bool events = false);

}  // namespace gira
