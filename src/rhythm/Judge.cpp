/*
 * Turns a chart into per-lane runs and a tick-ordered list of marks, then replays taps against
 * them to get the score, star bar, misses and pay. Control comes in by ticks and taps when live,
 * or by one batch of taps; both paths end in the same tick checks and tap application, so they
 * share one set of rules. A tap gets its verdict at once, but the figures move only when settling
 * reaches its moment. Settling goes forward only: the settled tick, the settled moment and the
 * next mark advance together, and a tick's check must run before the taps judged in that tick.
 */
#include "rhythm/Judge.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "engine/Box.h"
#include "levels/ChartRules.h"
#include "levels/Rewards.h"
#include "rhythm/LevelResults.h"
#include "rhythm/PlayfieldGeometry.h"

namespace gira {

namespace {
// Stands for "no relaunch": far beyond a run's idle tick, so the smaller of the two is then the
// return to idle.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / 4;

// A run's state in a play.
constexpr std::uint8_t kHitSettled = 1;  // a hit on it is settled
constexpr std::uint8_t kMissed = 2;      // its miss is settled
// Set with the verdict, ahead of kHitSettled, so a hit can be seen on its run while the figures
// still wait.
constexpr std::uint8_t kTapped = 4;      // hit, settled or not

// The tick a frame of the stage is entered on: one a tick up to the jump, which enters "fin"
// (the frame after it) in the same tick.
std::int64_t tickOfStageFrame(const LevelInfo& level, int frame) {
    return frame <= level.jumpFrame ? tickOfFrame(frame) : tickOfFrame(frame) - 1;
}

std::int64_t tickSpan(std::int64_t k) {
    // Taken from the tick's own two ends, since tick lengths are not all equal and the last µs
    // must match the clock.
    return tickTime(k + 1) - tickTime(k);
}

// The offsets tried are 0 and span - 1: offset span already belongs to the next tick.
bool onTargetSomewhereIn(int frame, std::int64_t span) {
    // Over a tick the note's distance to the target changes less than the window is wide, so it
    // is over the target somewhere in the tick exactly when it is at one of the tick's ends.
    return playfield::noteOnTarget(frame, 0, span) ||
           playfield::noteOnTarget(frame, span - 1, span);
}
}  // namespace

std::string eventName(JudgeEvent::Kind kind) {
    switch (kind) {
        case JudgeEvent::Kind::Hit:
            return "hit";
        case JudgeEvent::Kind::WrongTap:
            return "wrong";
        case JudgeEvent::Kind::Miss:
            return "miss";
        case JudgeEvent::Kind::ComboBonus:
            return "combo";
        case JudgeEvent::Kind::ComboPenalty:
            return "comboNeg";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

namespace {
// Which note frames of a run (2 .. its lane's last frame - 1) lie over the fail bar, and which
// over the target somewhere in a tick of either length (tick lengths differ by a microsecond), as
// bit masks (bit f: frame f); the same for every run of a lane, and for every level with as many
// lanes.
struct LaneFrames {
    std::uint32_t fail = 0;
    std::uint32_t reach = 0;
};
using FrameTable = std::array<std::array<LaneFrames, kLaneCount>, kLaneCount + 1>;

// Indexed [lanes in the level][lane]; row 0 stays empty. The local static is built on the first
// call, and the language makes that safe when several threads build plans at once.
const FrameTable& frameTable() {
    static const FrameTable table = [] {
        FrameTable t{};
        const Box failBar = playfield::failBarBox();
        for (int lanes = 1; lanes <= kLaneCount; ++lanes) {
            for (int lane = 0; lane < lanes; ++lane) {
                LaneFrames& frames =
                    t[static_cast<std::size_t>(lanes)][static_cast<std::size_t>(lane)];
                const int lastFrame = noteLastFrame(static_cast<Lane>(lane));
                static_assert(noteLastFrame(Lane::Naranja) < 32, "frame masks hold 32 frames");
                for (int f = 2; f < lastFrame; ++f) {
                    const std::uint32_t bit = 1u << f;
                    if (overlaps(playfield::noteBox(static_cast<Lane>(lane), lanes, f), failBar))
                        frames.fail |= bit;
                    // A frame enters the mask if any of the three tick lengths puts it on target,
                    // so a set bit is only a candidate: the plan asks again with the length of the
                    // tick it really falls on.
                    if (onTargetSomewhereIn(f, tickSpan(0)) ||
                        onTargetSomewhereIn(f, tickSpan(1)) || onTargetSomewhereIn(f, tickSpan(2)))
                        frames.reach |= bit;
                }
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// Places the runs lane by lane, works out each one's end, target and fail tick, then sorts the
// marks by tick. Only the level's address is kept, so the level must outlive the plan.
LevelPlan::LevelPlan(const LevelInfo& level, const NoteChart& chart)
    : level_(&level),
      startTick_(tickOfFrame(kJudgementStartFrame)),
      resultsTick_(tickOfStageFrame(level, level.resultsFrame)) {
    const int laneCount = std::clamp(level.lanes, 0, kLaneCount);
    const auto plays = [&](const Launch& l) {
        const int lane = static_cast<int>(l.lane);
        return lane >= 0 && lane < laneCount && l.frame >= 1 && l.frame <= level.resultsFrame;
    };
    // Each lane's launches counted, then placed in the lane's part of runs_ (in chart order).
    for (const Launch& l : chart) {
        // Counted one slot up so that the running sum gives each lane's start: counts 3, 0, 2
        // become starts 0, 3, 3, 5, and an empty lane has equal start and end.
        if (plays(l)) ++first_[static_cast<std::size_t>(l.lane) + 1];
    }
    for (std::size_t i = 1; i <= kLaneCount; ++i) first_[i] += first_[i - 1];
    // A copy serves as the write positions, because first_ must keep the lane starts.
    std::array<std::size_t, kLaneCount + 1> fill = first_;
    runs_.resize(first_[kLaneCount]);
    for (const Launch& l : chart) {
        if (plays(l))
            runs_[fill[static_cast<std::size_t>(l.lane)]++].launch =
                tickOfStageFrame(level, l.frame);
    }
    const auto& frames = frameTable()[static_cast<std::size_t>(laneCount)];
    // With no marks at all this stays -1, which makes the tick table one zero entry long and the
    // mark list empty.
    std::int64_t lastMark = -1;
    for (int lane = 0; lane < laneCount; ++lane) {
        const auto from = runs_.begin() + static_cast<std::ptrdiff_t>(first_[lane]);
        const auto to = runs_.begin() + static_cast<std::ptrdiff_t>(first_[lane + 1]);
        const auto byLaunch = [](const NoteRun& a, const NoteRun& b) {
            return a.launch < b.launch;
        };
        // A run's end is read from its neighbour and runAt searches by halves, so the order is
        // needed. Equal launches may swap freely: only the launch is filled in so far.
        if (!std::is_sorted(from, to, byLaunch)) std::sort(from, to, byLaunch);
        const int lastFrame = noteLastFrame(static_cast<Lane>(lane));
        const LaneFrames& laneFrames = frames[static_cast<std::size_t>(lane)];
        for (auto it = from; it != to; ++it) {
            NoteRun& run = *it;
            const std::int64_t next = it + 1 != to ? (it + 1)->launch : kNever;
            // Frame 2 shows on the launch tick, so with a last frame of 30 a run launched on tick
            // 100 is idle on tick 128. A relaunch on 110 ends it there with no return to idle; one
            // on 128 still counts as returning. Two launches on one tick leave the first run
            // empty.
            const std::int64_t idle = run.launch + (lastFrame - 2);
            run.end = std::min(next, idle);
            run.returnsIdle = idle <= next;
            // The frames are in order: the first that lies in the run decides.
            for (std::uint32_t m = laneFrames.reach; m != 0; m &= m - 1) {
                // The lowest set bit is the earliest frame left; the loop's step clears it.
                const int f = std::countr_zero(m);
                const std::int64_t k = run.launch + (f - 2);
                if (k >= run.end) break;
                if (onTargetSomewhereIn(f, tickSpan(k))) {
                    run.reachesTarget = true;
                    break;
                }
            }
            for (std::uint32_t m = laneFrames.fail; m != 0; m &= m - 1) {
                const std::int64_t k = run.launch + (std::countr_zero(m) - 2);
                if (k >= run.end) break;
                // Bar ticks before the judgement starts are passed over, not the whole run: a note
                // over the bar on ticks 96 to 99 with a start of 98 gets fail tick 98.
                if (k >= startTick_) {
                    run.failTick = k;
                    break;
                }
            }
            if (run.failTick >= 0) lastMark = std::max(lastMark, run.failTick);
            if (run.returnsIdle) lastMark = std::max(lastMark, run.end);
        }
    }
    // The marks by tick (a counting sort on their ticks); in a tick the returns to idle first
    // (before the tick check) lane by lane, then the fail bar lane by lane.
    std::vector<std::uint32_t> at(static_cast<std::size_t>(lastMark + 2), 0);
    // Tick k is counted in slot k + 1, so after the sum at[k] is where tick k's marks begin. Marks
    // on ticks 5, 5 and 7 give at[5] = 0 and at[7] = 2.
    for (const NoteRun& run : runs_) {
        if (run.failTick >= 0) ++at[static_cast<std::size_t>(run.failTick) + 1];
        if (run.returnsIdle) ++at[static_cast<std::size_t>(run.end) + 1];
    }
    for (std::size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
    marks_.resize(at.back());
    // Filling keeps the order of these loops within a tick, and checkTick relies on it: it takes
    // the idle marks first and stops at the first one that isn't.
    for (const bool idle : {true, false}) {
        for (int lane = 0; lane < laneCount; ++lane) {
            const auto laneRuns = runs(lane);
            for (std::size_t r = 0; r < laneRuns.size(); ++r) {
                const NoteRun& run = laneRuns[r];
                if (idle ? !run.returnsIdle : run.failTick < 0) continue;
                const std::int64_t tick = idle ? run.end : run.failTick;
                marks_[at[static_cast<std::size_t>(tick)]++] = {tick, lane, static_cast<int>(r),
                                                                idle};
            }
        }
    }
}

// The run before the first one launched after the tick. With launches 10, 40, 40, tick 9 gives -1,
// tick 39 gives 0 and tick 40 gives 2, the last of the equal ones. The run found may already have
// ended, so callers compare with its end.
int LevelPlan::runAt(int lane, std::int64_t tick) const {
    if (lane < 0 || lane >= lanes()) return -1;
    const auto laneRuns = runs(lane);
    const auto after =
        std::upper_bound(laneRuns.begin(), laneRuns.end(), tick,
                         [](std::int64_t t, const NoteRun& r) { return t < r.launch; });
    return static_cast<int>(after - laneRuns.begin()) - 1;
}

int LevelPlan::noteFrame(int lane, std::int64_t tick) const {
    const int r = runAt(lane, tick);
    if (r < 0) return 1;
    const NoteRun& run = runs(lane)[static_cast<std::size_t>(r)];
    if (tick >= run.end) return 1;
    return static_cast<int>(2 + (tick - run.launch));
}

std::optional<int> LevelPlan::runOnTarget(int lane, TimeUs moment) const {
    // The tick the moment lies in is the last one started by then; moments before tick 0 are put
    // in tick 0.
    const std::int64_t k = std::max<std::int64_t>(ticksStartedBy(moment) - 1, 0);
    const int r = runAt(lane, k);
    if (r < 0) return std::nullopt;
    const NoteRun& run = runs(lane)[static_cast<std::size_t>(r)];
    if (k >= run.end) return std::nullopt;
    const int frame = static_cast<int>(2 + (k - run.launch));
    if (!playfield::noteOnTarget(frame, moment - tickTime(k), tickSpan(k))) return std::nullopt;
    return r;
}

PlayPay payOf(const LevelInfo& level, const JudgeFigures& figures, const PlayerFacts& facts) {
    PlayPay pay;
    pay.cash = level.fee;
    pay.fans = starBarFans(figures.porcentaje());
    const auto& achievements = achievementTable();
    const auto grant = [&](int n) {
        // An achievement already held brings no fans and is not listed.
        if ((facts.unheld & (1u << (n - 1))) == 0) return;
        pay.fans += achievements[static_cast<std::size_t>(n - 1)].fans;
        pay.granted.push_back(n);
    };
    const int flawless = level.number + 2;
    if (level.number <= 2) {
        grant(1);
        grant(2);
    }
    // Wrong taps on lanes before Rosa don't raise this count, so a play with some of them can
    // still earn the level's flawless achievement (number 3 for level 1).
    if (figures.cuentaFallos == 0) grant(flawless);
    const auto score = static_cast<int>(figures.puntuacion);
    if (facts.guitar >= 2 && facts.guitar <= kGuitarCount) {
        const int tenths =
            guitarTable()[static_cast<std::size_t>(facts.guitar - 1)].multiplierTenths;
        // Rounds halves up in whole numbers: 105 at 15 tenths is 1575, plus 5 is 1580, which gives
        // 158. The wider type keeps the product from overflowing an int.
        pay.score = static_cast<int>((static_cast<long long>(score) * tenths + 5) / 10);
    } else {
        pay.score = score;
    }
    return pay;
}

// Keeps the plan's address, so the plan must outlive the judge. A negative hold counts as none,
// and the quiet stretch is worked out here so that the first ticks can already take the short
// path.
Judge::Judge(const LevelPlan& plan, TimeUs delay, TimeUs hold)
    : plan_(&plan), delay_(delay), hold_(std::max<TimeUs>(hold, 0)), runState_(plan.runCount()) {
    for (int lane = 0; lane < plan.lanes() && lane < kLaneCount; ++lane)
        lanes_[static_cast<std::size_t>(lane)].launches = static_cast<int>(plan.runs(lane).size());
    findQuiet();
}

bool Judge::runHit(int lane, int run) const {
    if (lane < 0 || lane >= plan_->lanes() || run < 0 ||
        static_cast<std::size_t>(run) >= plan_->runs(lane).size())
        return false;
    return (runState_[plan_->runIndex(lane, run)] & kTapped) != 0;
}

// Finds the first tick that needs more than the shown score; tick() handles those before it
// inline. With the next mark on tick 120, ticks up to 119 are quiet. Anything that moves the
// figures, the marks or the pending taps must call this again, or tick() would skip a check that
// is due.
void Judge::findQuiet() {
    quietTo_ = -1;
    if (over_ || delay_ != 0 || hold_ != 0 || !pending_.empty() || settledTick_ != ticks_) return;
    const auto& marks = plan_->marks();
    std::int64_t to = plan_->resultsTick();
    if (nextMark_ < marks.size()) to = std::min(to, marks[nextMark_].tick);
    // A combo bonus or penalty due comes with the next check from the judgement's start.
    if (figures_.combo >= 15 || figures_.comboNeg >= 10)
        to = std::min(to, std::max(settledTick_ + 1, plan_->startTick()));
    quietTo_ = to;
}

void Judge::emit(JudgeEvent::Kind kind, Lane lane, std::int64_t tick) {
    if (keepEvents_) events_.push_back({kind, lane, tick});
}

void Judge::tickDue(std::int64_t n) {
    // A repeated or earlier tick changes nothing.
    if (over_ || n <= ticks_) return;
    ticks_ = n;
    if (delay_ == 0 && hold_ == 0 && pending_.empty() && n < plan_->resultsTick()) {
        // Taps on time settle as they come: only the tick's check is left.
        settleChecksTo(n);
        settledTo_ = std::max(settledTo_, tickTime(n));
    } else if (n >= plan_->resultsTick()) {
        // Nothing later can count, so delay and hold are no longer waited for.
        settle(tickTime(plan_->resultsTick()));
        over_ = true;
    } else {
        // The earliest moment a tap still to come can be judged at. With a delay of 50 ms and a
        // hold of 30 ms, a tick starting at 2000 ms settles up to 1920 ms.
        settle(tickTime(n) - delay_ - hold_);
    }
    findQuiet();
}

std::optional<Judge::Verdict> Judge::tap(Lane lane, TimeUs arrival) {
    const int i = static_cast<int>(lane);
    if (over_ || i < 0 || i >= plan_->lanes() || ticks_ < plan_->startTick()) return std::nullopt;
    const TimeUs tickStart = tickTime(ticks_);
    arrival = std::clamp(arrival, tickStart - hold_, tickTime(ticks_ + 1) - 1);
    // The hold can carry an arrival back before the judgement's start even when the current tick
    // is past it.
    if (ticksStartedBy(arrival) - 1 < plan_->startTick()) return std::nullopt;
    // What is settled is not reopened: a tap judged earlier than that moves up to the settled
    // moment.
    const TimeUs at = std::max(arrival - delay_, settledTo_);
    const Verdict v = verdict(lane, std::max<std::int64_t>(ticksStartedBy(at) - 1, 0), at);
    if (delay_ == 0 && hold_ == 0 && pending_.empty() && ticksStartedBy(at) - 1 == settledTick_) {
        // On time, after every check up to its tick: settled at once.
        applyTap(v, settledTick_);
        settledTo_ = at;
    } else {
        // The upper bound puts a tap after those with an equal moment, which keeps the order they
        // came in.
        const auto later =
            std::upper_bound(pending_.begin(), pending_.end(), at,
                             [](TimeUs t, const Verdict& p) { return t < p.judged.at; });
        pending_.insert(later, v);
        // With no hold this horizon is the tap's own moment, so it settles here; with one, the tap
        // normally waits for a later tick or tap.
        settle(std::max(settledTo_, arrival - delay_ - hold_));
    }
    findQuiet();
    return v;
}

// Expects the taps in order of moment: one earlier than its predecessor is judged at the
// predecessor's moment.
void Judge::feed(std::span<const TimedTap> taps) {
    const std::int64_t start = plan_->startTick();
    const std::int64_t results = plan_->resultsTick();
    // Turns off the short path in tick(), so the closing call goes through tickDue.
    quietTo_ = -1;
    judged_.reserve(judged_.size() + taps.size());
    for (const TimedTap& t : taps) {
        const int i = static_cast<int>(t.lane);
        if (over_ || i < 0 || i >= plan_->lanes()) continue;
        // Taps are let in by their arrival, the moment plus the delay, as in live play, though
        // they are judged at the moment itself.
        const std::int64_t arrivalTick = ticksStartedBy(t.at + delay_) - 1;
        if (arrivalTick < start || arrivalTick >= results) continue;
        const TimeUs at = std::max(t.at, settledTo_);
        const std::int64_t k = delay_ == 0 && at == t.at
                                   ? arrivalTick
                                   : std::max<std::int64_t>(ticksStartedBy(at) - 1, 0);
        // The check of the tap's own tick comes first, so a combo bonus or miss due there is
        // booked before the tap.
        settleChecksTo(std::min(results, k));
        settledTo_ = at;
        applyTap(verdict(t.lane, k, at), k);
    }
    ticks_ = std::max(ticks_, results - 1);
    tick(results);
}

Judge::Verdict Judge::verdict(Lane lane, std::int64_t k, TimeUs at) {
    const int i = static_cast<int>(lane);
    const auto runs = plan_->runs(i);
    // Taps mostly come in the order of their moments: the lane's run is looked for from the last
    // one found on, and searched for only when the tap is earlier than that run.
    int& r = lastRun_[static_cast<std::size_t>(i)];
    // Going back needs a search; going forward, the loop below steps on from the run last found.
    if (r >= 0 && runs[static_cast<std::size_t>(r)].launch > k) r = plan_->runAt(i, k);
    const int from = r + 1;
    for (auto next = static_cast<std::size_t>(from); next < runs.size() && runs[next].launch <= k;
         ++next)
        r = static_cast<int>(next);
    Verdict v{{at, lane}, std::nullopt, 0};
    if (r < 0) return v;
    const NoteRun& run = runs[static_cast<std::size_t>(r)];
    const TimeUs tickStart = tickTime(k);
    if (k < run.end && playfield::noteOnTarget(static_cast<int>(2 + (k - run.launch)),
                                               at - tickStart, tickTime(k + 1) - tickStart)) {
        v.run = r;
        // Negative when the tap comes before the centre: 12,000 µs ahead of it gives -12000.
        v.error = at - tickTime(LevelPlan::centredTick(run));
        // The run is marked but not closed: another tap while the note is still on target is a hit
        // too.
        runState_[plan_->runIndex(i, r)] |= kTapped;
    }
    return v;
}

// Applies pending taps and tick checks in order of time up to the horizon. With tick 100 settled,
// 110 due and a tap pending in tick 104, it runs checks 101 to 104, then the tap, then checks 105
// to 110.
void Judge::settle(TimeUs horizon) {
    const std::int64_t results = plan_->resultsTick();
    // The last tick whose check is due by the horizon.
    const std::int64_t lastDue = std::min(results, ticksStartedBy(horizon) - 1);
    // Taps are counted off here and erased together at the end, so the indexes hold during the
    // loops.
    std::size_t taken = 0;
    while (settledTick_ < lastDue) {
        // Each tick's check comes after the taps before it.
        const TimeUs next = tickTime(settledTick_ + 1);
        while (taken < pending_.size() && pending_[taken].judged.at < next) {
            const Verdict& v = pending_[taken++];
            applyTap(v, ticksStartedBy(v.judged.at) - 1);
        }
        const std::int64_t to =
            taken < pending_.size()
                ? std::min(lastDue, ticksStartedBy(pending_[taken].judged.at) - 1)
                : lastDue;
        settleChecksTo(std::max(to, settledTick_ + 1));
    }
    // Taps from the results tick on are left out: the horizon stops at the last µs before it.
    if (horizon >= tickTime(results)) horizon = tickTime(results) - 1;
    while (taken < pending_.size() && pending_[taken].judged.at <= horizon) {
        const Verdict& v = pending_[taken++];
        applyTap(v, ticksStartedBy(v.judged.at) - 1);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    settledTo_ = std::max(settledTo_, horizon);
}

// Runs full checks only where something is due and crosses the rest in one step. From tick 200
// with a mark on 230 and 250 due, it jumps to 229, checks 230, then jumps to 250. The score can't
// change inside a jump, so setting the shown score once is enough.
void Judge::settleChecksTo(std::int64_t lastDue) {
    const std::int64_t start = plan_->startTick();
    const auto& marks = plan_->marks();
    while (settledTick_ < lastDue) {
        const std::int64_t j = settledTick_ + 1;
        const bool marked = nextMark_ < marks.size() && marks[nextMark_].tick == j;
        const bool combos = figures_.combo >= 15 || figures_.comboNeg >= 10;
        if (marked || (j >= start && combos)) {
            checkTick(j);
            settledTick_ = j;
            continue;
        }
        // Nothing happens on the ticks up to the next mark: their checks only show the score.
        std::int64_t to = lastDue;
        if (nextMark_ < marks.size()) to = std::min(to, marks[nextMark_].tick - 1);
        if (j < start && combos) to = std::min(to, start - 1);
        to = std::max(to, j);
        if (to >= start) figures_.shownScore = figures_.puntuacion;
        settledTick_ = to;
    }
}

void Judge::checkTick(std::int64_t j) {
    const auto& marks = plan_->marks();
    while (nextMark_ < marks.size() && marks[nextMark_].tick == j && marks[nextMark_].idle) {
        // The flag belongs to the lane, not to the run: a run cut off by a relaunch doesn't clear
        // it.
        flags_[static_cast<std::size_t>(marks[nextMark_].lane)] = 0;
        ++nextMark_;
    }
    if (j < plan_->startTick()) {
        while (nextMark_ < marks.size() && marks[nextMark_].tick == j) ++nextMark_;
        return;
    }
    JudgeFigures& f = figures_;
    // Taken before the combos, so a bonus shows one check later: at 75 points with a combo of 15,
    // this check shows 75 and leaves 125.
    f.shownScore = f.puntuacion;
    if (f.combo >= 15) {
        f.combo = 0;
        f.puntuacion += 50;
        emit(JudgeEvent::Kind::ComboBonus, Lane::Verde, j);
    }
    if (f.comboNeg >= 10) {
        f.comboNeg = 0;
        // Stops at zero: 20 becomes 0, 25 becomes 5.
        f.puntuacion = f.puntuacion <= 20 ? 0 : f.puntuacion - 20;
        emit(JudgeEvent::Kind::ComboPenalty, Lane::Verde, j);
    }
    while (nextMark_ < marks.size() && marks[nextMark_].tick == j) {
        const LevelPlan::Mark& m = marks[nextMark_++];
        const auto lane = static_cast<std::size_t>(m.lane);
        // A lane already hit or missed since its last return to idle takes no further miss.
        if (flags_[lane] != 0) continue;
        flags_[lane] = 1;
        std::uint8_t& state = runState_[plan_->runIndex(m.lane, m.run)];
        // A run counts as a note once, on its first settled outcome, however many hits or misses
        // follow.
        if ((state & (kHitSettled | kMissed)) == 0) ++lanes_[lane].notes;
        state |= kMissed;
        penalise(true);
        ++lanes_[lane].misses;
        emit(JudgeEvent::Kind::Miss, static_cast<Lane>(m.lane), j);
    }
}

void Judge::applyTap(const Verdict& v, std::int64_t tick) {
    judged_.push_back(v.judged);
    const auto lane = static_cast<std::size_t>(v.judged.lane);
    JudgeFigures& f = figures_;
    if (v.run) {
        f.starHundredths += 1;
        f.puntuacion += 5;
        f.combo += 1;
        f.comboNeg = 0;
        // Keeps the note from being booked as a miss when it later reaches the fail bar.
        flags_[lane] = 1;
        std::uint8_t& state = runState_[plan_->runIndex(static_cast<int>(lane), *v.run)];
        if ((state & (kHitSettled | kMissed)) == 0) ++lanes_[lane].notes;
        state |= kHitSettled;
        ++lanes_[lane].hits;
        errors_[lane].push_back(v.error);
        emit(JudgeEvent::Kind::Hit, v.judged.lane, tick);
        return;
    }
    // A wrong tap costs stars, points and the combo on any lane, but adds to cuentaFallos only
    // from Rosa on.
    penalise(v.judged.lane >= Lane::Rosa);
    ++lanes_[lane].wrongTaps;
    emit(JudgeEvent::Kind::WrongTap, v.judged.lane, tick);
}

void Judge::penalise(bool countsAsFallo) {
    JudgeFigures& f = figures_;
    f.starHundredths -= 1;
    if (countsAsFallo) f.cuentaFallos += 1;
    // Scores move in steps of 5 from 0, so a score above zero is at least 5 and this can't take it
    // below zero.
    if (f.puntuacion > 0) f.puntuacion -= 5;
    f.combo = 0;
    f.comboNeg += 1;
}

JudgedPlay judgePlay(const LevelPlan& plan, std::span<const TimedTap> taps, TimeUs delay,
                     const PlayerFacts& facts, bool events) {
    Judge judge(plan, delay);
    // Set before the taps are fed, since events are recorded only as they are settled.
    judge.keepEvents(events);
    judge.feed(taps);
    JudgedPlay out;
    out.figures = judge.figures();
    out.lanes = judge.lanes();
    out.pay = payOf(plan.level(), out.figures, facts);
    // Moves the errors out, which is fine as the judge is not asked for them again.
    out.errors = judge.takeHitErrors();
    if (events) out.events = judge.events();
    return out;
}

}  // namespace gira
