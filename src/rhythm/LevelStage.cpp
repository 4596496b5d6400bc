#include "rhythm/LevelStage.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "levels/ChartRules.h"
#include "rhythm/Lanes.h"
#include "rhythm/PlayfieldGeometry.h"

namespace gira {

namespace {
// Lengths of the feedback animations, in frames (frame 1 idle).
constexpr int kGoodFrames = 6;
constexpr int kBadFrames = 6;
constexpr int kMovComboFrames = 18;
constexpr int kGuitarFrames = 24;
constexpr int kMovComboNegFrames = 18;
constexpr int kLaneFlashFrames = 7;
constexpr int kResultsEntranceTicks = 36;  // the results pictures build up over 1.5 s

std::string laneLook(std::string_view kind, Lane lane) {
    return std::string(kind) + "." + std::string(laneWord(lane));
}
}  // namespace

LevelStage::LevelStage(const LevelInfo& level, const NoteChart& chart, LevelHost& host,
                       StageEvents* events)
    : Clip(std::string(level.key), {0, 0, kStageWidth, kStageHeight}, level.resultsFrame),
      level_(level),
      host_(host),
      events_(events) {
    look = "level." + std::string(level.key);
    buildPlayfield();

    std::set<int> stepFrames = {kSongCardFrame, kJudgementStartFrame, level_.jumpFrame,
                                level_.resultsFrame};
    for (const Launch& l : chart) {
        if (!hasLane(l.lane) || l.frame < 1 || l.frame > level_.resultsFrame) continue;
        launchesByFrame_.emplace(l.frame, l.lane);
        stepFrames.insert(l.frame);
    }
    for (int f : stepFrames) setScript(f, [this, f] { runFrame(f); });
    setLabel(finFrame(), "fin");

    play();  // frame 1: the stage is new and starts playing
    if (events_ != nullptr) events_->onStart();
}

bool LevelStage::hasLane(Lane lane) const {
    return levelHasLane(level_, lane);
}

void LevelStage::buildPlayfield() {
    const int n = level_.lanes;
    for (int i = 0; i < n; ++i) {
        const Lane lane = laneAt(i);
        auto& target = add(std::make_unique<Graphic>(std::string(laneNames(lane).target),
                                                     playfield::targetBox(lane, n)));
        target.look = laneLook("target", lane);
        lanes_[i].target = &target;
        playfield_.push_back(&target);
    }
    barraFallo_ = &add(std::make_unique<Graphic>("barraFallo", playfield::failBarBox()));
    barraFallo_->look = "failbar";
    playfield_.push_back(barraFallo_);
    for (int i = 0; i < n; ++i) {
        const Lane lane = laneAt(i);
        auto& button = add(std::make_unique<Button>(std::string(laneNames(lane).button),
                                                    playfield::buttonBox(lane, n)));
        button.look = laneLook("lane.button", lane);
        lanes_[i].button = &button;
        playfield_.push_back(&button);
    }
    for (int i = 0; i < n; ++i) {
        const Lane lane = laneAt(i);
        auto& note = add(std::make_unique<NoteClip>(lane, n));
        note.look = laneLook("note", lane);
        lanes_[i].note = &note;
        playfield_.push_back(&note);
    }
    for (int i = 0; i < n; ++i) {  // drawing only: above the notes, restarted on a hit or miss
        const Lane lane = laneAt(i);
        auto& flash =
            add(std::make_unique<FeedbackClip>("flash" + std::string(laneWord(lane)),
                                               playfield::targetBox(lane, n), kLaneFlashFrames));
        flash.look = laneLook("fx.lane", lane);
        lanes_[i].flash = &flash;
        feedback_.push_back(&flash);
        playfield_.push_back(&flash);
    }
    barraEstrellas_ = &add(std::make_unique<StarBar>("barraEstrellas", playfield::kStarBar));
    barraEstrellas_->look = "starbar";
    playfield_.push_back(barraEstrellas_);
    score_ = &add(std::make_unique<TextField>("score", playfield::kScore));
    score_->look = "text.score";
    playfield_.push_back(score_);

    const auto feedback = [this](const char* name, const char* lookId, Box box, int frames) {
        auto& clip = add(std::make_unique<FeedbackClip>(name, box, frames));
        clip.look = lookId;
        feedback_.push_back(&clip);
        playfield_.push_back(&clip);
        return &clip;
    };
    good_ = feedback("good", "fx.good", playfield::kGood, kGoodFrames);
    bad_ = feedback("bad", "fx.bad", playfield::kBad, kBadFrames);
    movCombo_ = feedback("movCombo", "fx.combo", playfield::kMovCombo, kMovComboFrames);
    guitar_ = feedback("guitar", "fx.guitar", playfield::kGuitar, kGuitarFrames);
    movComboNeg_ =
        feedback("movComboNeg", "fx.comboNeg", playfield::kMovComboNeg, kMovComboNegFrames);

    songIntro_ = &add(std::make_unique<Graphic>("songIntro", playfield::kStage));
    songIntro_->look = "songcard.art";
    songIntro_->caption = std::string(level_.key);
    songIntro_->visible = false;
    tSong_ = &add(std::make_unique<TextField>("tSong", playfield::kSongCard));
    tSong_->look = "text.songcard";
    tSong_->visible = false;
    resultsPanel_ = &add(std::make_unique<Graphic>("resultsPanel", playfield::kStage));
    resultsPanel_->look = "results.panel";
    resultsPanel_->visible = false;
    resultsPictures_.push_back(resultsPanel_);
    tResultado_ = &add(std::make_unique<TextField>("tResultado", playfield::kResultText));
    tResultado_->look = "text.result";
    tResultado_->visible = false;
    buildResultsPictures();
    bVolver_ = &add(std::make_unique<Button>("bVolver", playfield::kBackButton));
    bVolver_->look = "button.with.tour";
    bVolver_->visible = false;

    showPlayfield(false);  // in place from frame 99 on
}

void LevelStage::buildResultsPictures() {
    const auto picture = [this](std::string name, std::string lookId, Box box) {
        auto& g = add(std::make_unique<Graphic>(std::move(name), box));
        g.look = std::move(lookId);
        g.visible = false;
        resultsPictures_.push_back(&g);
        return &g;
    };
    picture("resultsStars", "results.starfans", playfield::kResultsStars);
    picture("resultsScore", "results.figure.score", playfield::resultsFigureBox(0));
    picture("resultsFans", "results.figure.fans", playfield::resultsFigureBox(1));
    picture("resultsCash", "results.figure.cash", playfield::resultsFigureBox(2));
    for (int i = 0; i < level_.lanes; ++i) {
        const Lane lane = laneAt(i);
        lanes_[i].stats =
            picture("laneStats" + std::string(laneWord(lane)), laneLook("results.lane", lane),
                    playfield::resultsLaneBox(i, level_.lanes));
        lanes_[i].timing =
            picture("laneTiming" + std::string(laneWord(lane)), laneLook("results.timing", lane),
                    playfield::resultsLaneBox(i, level_.lanes));
    }
}

void LevelStage::flashLane(Lane lane, const char* kind, const Box& at) {
    FeedbackClip& flash = *lanes_[laneIndex(lane)].flash;
    flash.caption = kind;
    flash.box = at;
    flash.restart();
}

void LevelStage::updateDrawing() {
    if (tSong_->visible) {
        const float p = static_cast<float>(currentFrame() - kSongCardFrame) /
                        static_cast<float>(kJudgementStartFrame - kSongCardFrame);
        tSong_->value = p;
        songIntro_->value = p;
    }
    if (resultsTick_ >= 0) {
        const float p =
            static_cast<float>(ticks_ - resultsTick_) / static_cast<float>(kResultsEntranceTicks);
        for (Control* c : resultsPictures_) c->value = p < 1 ? p : 1;
    }
}

void LevelStage::showPlayfield(bool shown) {
    for (Control* c : playfield_) c->visible = shown;
}

void LevelStage::tickTree() {
    ++ticks_;
    for (const auto& pieces : lanes_) {  // (a)
        if (pieces.note != nullptr) pieces.note->advance();
    }
    advance();                                             // (b)
    for (FeedbackClip* clip : feedback_) clip->advance();  // (c)
    onDisplayTick.emit();                                  // (d)
    if (resultsDue_) {                                     // (e)
        resultsDue_ = false;
        onResults();
    }
    if (autoplay_ && !watching_) autoplayTaps();  // (*)
    updateDrawing();
}

void LevelStage::runFrame(int frame) {
    if (frame == kSongCardFrame) {
        tSong_->text = songCard(level_, host_.getIdioma());
        tSong_->visible = true;
        songIntro_->visible = true;
    }
    if (frame == kJudgementStartFrame) startJudgement();
    const auto [from, to] = launchesByFrame_.equal_range(frame);
    for (auto it = from; it != to; ++it) launch(it->second, frame);
    if (frame == level_.jumpFrame) {
        gotoAndPlay("fin");
        return;
    }
    if (frame == level_.resultsFrame) {
        // The stage stops here; the results run once the tick's own steps are done (e), so they
        // pay what a bonus or penalty due on this tick leaves, and the stage shows what was paid.
        stop();
        resultsDue_ = true;
    }
}

void LevelStage::startJudgement() {
    values_ = JudgementValues::startValues();
    barraEstrellas_->redraw(values_.porcentaje);
    tSong_->visible = false;  // the intro ends; the play field takes the stage
    songIntro_->visible = false;
    showPlayfield(true);
    for (int i = 0; i < level_.lanes; ++i) {
        const Lane lane = laneAt(i);
        lanes_[i].button->onTap.bind(std::string(laneNames(lane).handler),
                                     [this, lane] { tapLane(lane); });
    }
    startTick_ = ticks_;
    settledTick_ = ticks_ - 1;
    onDisplayTick.bind("fControl", [this] { fControl(); });
}

void LevelStage::launch(Lane lane, int frame) {
    note(lane).launch();
    launchTicks_[laneIndex(lane)].push_back(ticks_);
    ++tally_[laneIndex(lane)].launches;
    if (events_ != nullptr) events_->onLaunch(lane, frame);
}

void LevelStage::setHold(TimeUs hold) {
    hold_ = std::max<TimeUs>(hold, 0);
    // K ticks from any tick span at least the hold (tick lengths differ by a microsecond).
    holdTicks_ =
        hold_ == 0 ? 0 : (hold_ * kTicksPerSecond + kMicrosPerSecond - 1) / kMicrosPerSecond + 1;
}

void LevelStage::tapLane(Lane lane) {
    // Nothing is bound before frame 99; after the results the play is over.
    if (!hasLane(lane) || !values_.started || results_ || (watching_ && !tapMoment_)) return;
    NoteClip& n = note(lane);
    const int i = laneIndex(lane);
    // Judged where the note is drawn at the tap's moment: between ticks it glides towards the
    // next frame's position (at a tick this is its box). An arrival outside the current tick
    // (a host's clock a little off) counts as the nearest moment inside it, and is recorded so;
    // with a hold, an arrival up to the hold before the tick counts as it is.
    const TimeUs tickStart = tickTime(ticks_);
    const TimeUs span = tickTime(ticks_ + 1) - tickStart;
    // (Never before the ticks already settled: a hold made longer in a play reaches back no
    // further than what has been settled.)
    const TimeUs earliest =
        holdTicks_ == 0 ? tickStart : std::max(tickStart - hold_, tickTime(settledTick_));
    const TimeUs arrival =
        std::clamp(tapMoment_ ? *tapMoment_ + inputDelay_ : host_.stageMoment().value_or(tickStart),
                   std::min(earliest, tickStart), tickStart + span - 1);
    const std::int64_t tick = std::min(ticksStartedBy(arrival) - 1, ticks_);
    if (tick < startTick_) return;  // made before the judgement started
    const TimeUs at = arrival - inputDelay_;
    JudgedTap judged{tick, {at, lane}, onTargetAt(i, at), 0};
    if (judged.run) {
        // The error counts from the moment the run hit was centred on its target.
        const TimeUs centred = *judged.run >= 0 ? tickTime(*judged.run + kTicksLaunchToTarget)
                                                : tickTime(n.centredTick(ticks_));
        judged.error = at - centred;
        judgedHitRun_[i] = *judged.run;
    }
    if (holdTicks_ == 0) {
        settleTap(judged);
    } else {
        // Kept in the order of their moments (the order a replay delivers them in); settled K
        // ticks on.
        const auto later =
            std::upper_bound(unsettled_.begin(), unsettled_.end(), at,
                             [](TimeUs t, const JudgedTap& u) { return t < u.tap.at; });
        unsettled_.insert(later, judged);
    }
    // What the player sees and hears comes at once.
    if (judged.run) {
        good_->restart();
        n.hitFlag = 1;
        flashLane(lane, "hit", target(lane).box);
        if (events_ != nullptr) events_->onHit(lane);
        return;
    }
    bad_->restart();
    flashLane(lane, "wrong", button(lane).box);
    if (events_ != nullptr) events_->onWrongTap(lane);
}

void LevelStage::settleTap(const JudgedTap& t) {
    JudgementValues& v = values_;
    const int i = laneIndex(t.tap.lane);
    judgedTaps_.push_back(t.tap);
    if (t.run) {
        decidedRuns_[i].insert(*t.run);
        settledHitFlag_[i] = 1;
        v.porcentaje += 0.01;
        v.puntuacion += v.acierto;
        v.combo += 1;
        v.comboNeg = 0;
        ++tally_[i].hits;
        hitErrors_[i].push_back(t.error);
        return;
    }
    penalise(laneNames(t.tap.lane).wrongTapCountsAsFallo);
    ++tally_[i].wrongTaps;
}

void LevelStage::settleTo(std::int64_t tick) {
    while (settledTick_ < tick) {
        ++settledTick_;
        // Tick j's figures: the taps that arrived before it, then its own checks.
        std::size_t k = 0;
        while (k < unsettled_.size() && unsettled_[k].tick < settledTick_)
            settleTap(unsettled_[k++]);
        unsettled_.erase(unsettled_.begin(), unsettled_.begin() + static_cast<std::ptrdiff_t>(k));
        // A note that went idle on that tick (its last frame reached, no launch since) lowered
        // its hit flag then; a relaunch keeps the flag as it is.
        for (int i = 0; i < level_.lanes; ++i) {
            const auto& runs = launchTicks_[i];
            const auto after = std::upper_bound(runs.begin(), runs.end(), settledTick_);
            if (after != runs.begin() &&
                settledTick_ - *(after - 1) + 2 == lanes_[i].note->lastFrame()) {
                settledHitFlag_[i] = 0;
            }
        }
        judgeTick(settledTick_);
    }
}

void LevelStage::penalise(bool countsAsFallo) {
    JudgementValues& v = values_;
    v.porcentaje -= 0.01;
    barraEstrellas_->redraw(v.porcentaje);
    if (countsAsFallo) v.cuentaFallos += 1;
    if (v.puntuacion > 0) v.puntuacion -= v.fallo;
    v.combo = 0;
    v.comboNeg += 1;
}

void LevelStage::fControl() {
    if (holdTicks_ == 0) {
        judgeTick(ticks_);
        return;
    }
    if (inputDelay_ != 0) {
        for (int i = 0; i < level_.lanes; ++i) watchFailBar(i);
    }
    settleTo(ticks_ - holdTicks_);
}

void LevelStage::judgeTick(std::int64_t tick) {
    JudgementValues& v = values_;
    score_->text = std::to_string(v.puntuacion);
    barraEstrellas_->redraw(v.porcentaje);
    if (v.combo >= v.maxCombo) {
        v.combo = 0;
        movCombo_->restart();
        v.puntuacion += v.sumaCombo;
        guitar_->restart();
        if (events_ != nullptr) events_->onComboBonus();
    }
    if (v.comboNeg >= v.maxComboNeg) {
        v.comboNeg = 0;
        movComboNeg_->restart();
        if (v.puntuacion <= 20) {
            v.puntuacion = 0;
        } else {
            v.puntuacion -= v.restaComboNeg;
        }
        if (events_ != nullptr) events_->onComboPenalty();
    }
    for (int i = 0; i < level_.lanes; ++i) {
        if (holdTicks_ != 0 && inputDelay_ != 0) {
            decideMisses(i, tickTime(tick));
            continue;
        }
        if (holdTicks_ != 0) {
            // As the stage with no hold decides: the note as it was on that tick, at the fail
            // bar with its hit flag down (a hit raises the note's flag, whatever run it hit).
            const auto& runs = launchTicks_[i];
            const auto after = std::upper_bound(runs.begin(), runs.end(), tick);
            if (after == runs.begin() || settledHitFlag_[i] != 0) continue;
            const std::int64_t frame = 2 + (tick - *(after - 1));
            if (frame >= lanes_[i].note->lastFrame() ||
                !overlaps(playfield::noteBox(laneAt(i), level_.lanes, static_cast<double>(frame)),
                          barraFallo_->box)) {
                continue;
            }
            settledHitFlag_[i] = 1;
            miss(i);
            continue;
        }
        if (inputDelay_ != 0) {
            watchFailBar(i);
            decideMisses(i, tickTime(tick));
            continue;
        }
        const NoteClip& n = *lanes_[i].note;
        if (!overlaps(n.box, barraFallo_->box) || n.hitFlag != 0) continue;
        miss(i);
    }
}

void LevelStage::miss(int i) {
    // With a hold the miss is settled late, when the lane's note may already be on a new run.
    if (holdTicks_ == 0) lanes_[i].note->hitFlag = 1;
    penalise(true);
    bad_->restart();
    ++tally_[i].misses;
    const Box& lb = lanes_[i].target->box;
    flashLane(laneAt(i), "miss", {lb.x, barraFallo_->box.y - 30, lb.w, barraFallo_->box.h + 60});
    if (events_ != nullptr) events_->onMiss(laneAt(i));
}

void LevelStage::watchFailBar(int i) {
    const NoteClip& n = *lanes_[i].note;
    auto& due = dueMisses_[i];
    if (overlaps(n.box, barraFallo_->box) && !launchTicks_[i].empty()) {
        const std::int64_t run = launchTicks_[i].back();
        if (!runHit(i, run) && (due.empty() || due.back().run != run)) {
            due.push_back({run, tickTime(ticks_) + inputDelay_});
        }
    }
}

void LevelStage::decideMisses(int i, TimeUs when) {
    auto& due = dueMisses_[i];
    while (!due.empty() && due.front().due <= when) {
        const DueMiss d = due.front();
        due.erase(due.begin());
        if (!runHit(i, d.run)) {
            decidedRuns_[i].insert(d.run);  // judged once
            miss(i);
        }
    }
}

std::optional<std::int64_t> LevelStage::onTargetAt(int i, TimeUs moment) const {
    const NoteClip& n = *lanes_[i].note;
    const TimeUs tickStart = tickTime(ticks_);
    const auto& launches = launchTicks_[i];
    if (moment >= tickStart) {
        const bool on = !n.idle() && playfield::noteOnTarget(n.currentFrame(),
                                                             n.playing() ? moment - tickStart : 0,
                                                             tickTime(ticks_ + 1) - tickStart);
        if (!on) return std::nullopt;
        return launches.empty() ? -1 : launches.back();
    }
    // The note's frame at the end of tick k: 2 on its launch tick, one more each tick after, idle
    // (never on target) from its last frame on.
    const std::int64_t k = std::max<std::int64_t>(ticksStartedBy(moment) - 1, 0);
    const auto after = std::upper_bound(launches.begin(), launches.end(), k);
    if (after == launches.begin()) return std::nullopt;
    const std::int64_t run = *(after - 1);
    const std::int64_t frame = 2 + (k - run);
    if (frame >= n.lastFrame() ||
        !playfield::noteOnTarget(static_cast<int>(frame), moment - tickTime(k),
                                 tickTime(k + 1) - tickTime(k))) {
        return std::nullopt;
    }
    return run;
}

void LevelStage::autoplayTaps() {
    for (int i = 0; i < level_.lanes; ++i) {
        const LanePieces& pieces = lanes_[i];
        const auto& launches = launchTicks_[i];
        if (inputDelay_ == 0) {
            const NoteClip& n = *pieces.note;
            if (n.hitFlag != 0 || !overlaps(n.box, pieces.target->box)) continue;
            if (n.currentFrame() >= playfield::kCentredFrame ||
                (!launches.empty() && relaunchedBeforeCentred(i, launches.back()))) {
                pieces.button->onTap.emit();
            }
            continue;
        }
        // With a delay, autoplay taps as a player would: on the note it saw a delay ago, at the
        // moment that note was centred (the tap arrives within this tick), or as soon as it saw
        // it on its target when it is relaunched before it is centred.
        const TimeUs seen = tickTime(ticks_) - inputDelay_;
        const auto run = onTargetAt(i, seen);
        if (!run || judgedHitRun_[i] == *run) continue;
        TimeUs at = seen;
        if (*run >= 0 && !relaunchedBeforeCentred(i, *run)) {
            const TimeUs centred = tickTime(*run + kTicksLaunchToTarget);
            if (centred >= seen + (tickTime(ticks_ + 1) - tickTime(ticks_))) continue;  // not yet
            at = std::max(centred, seen);
        }
        const auto moment = tapMoment_;
        tapMoment_ = at;
        pieces.button->onTap.emit();
        tapMoment_ = moment;
    }
}

bool LevelStage::relaunchedBeforeCentred(int i, std::int64_t run) const {
    // Launches on tick t come from frame t + 1; the run is centred on tick run + 12.
    const Lane lane = laneAt(i);
    const auto from = launchesByFrame_.upper_bound(static_cast<int>(run) + 1);
    const auto to = launchesByFrame_.upper_bound(static_cast<int>(run) + 1 + kTicksLaunchToTarget);
    return std::any_of(from, to, [lane](const auto& l) { return l.second == lane; });
}

StageSnapshot LevelStage::snapshot() const {
    return {currentFrame(), values_.puntuacion, values_.porcentaje, values_.cuentaFallos,
            values_.combo,  values_.comboNeg,   values_.started};
}

void LevelStage::onResults() {
    if (holdTicks_ != 0) settleTo(ticks_);  // everything up to this tick counts, as with no hold
    const PlayOutcome play{static_cast<int>(values_.puntuacion), values_.porcentaje,
                           values_.cuentaFallos};
    results_ = runResults(level_, play, host_);
    // From here on the score field shows the score after the guitar multiplier, from this tick.
    values_.puntuacion = results_->score;
    score_->text = std::to_string(values_.puntuacion);
    tResultado_->text = results_->text;
    tResultado_->visible = true;
    // The play field stays in the tree but out of sight: hidden buttons take no taps, so the
    // results' picture is not judged into.
    showPlayfield(false);
    fillResultsPictures();
    bVolver_->caption = host_.getIdioma() == "EN" ? "BACK TO THE TOUR" : "VOLVER A LA GIRA";
    bVolver_->visible = true;
    bVolver_->onTap.bind("gotoTour", [this] { host_.showTour(); });
    if (events_ != nullptr) events_->onResults();
}

void LevelStage::fillResultsPictures() {
    resultsTick_ = ticks_;
    resultsPanel_->caption = tSong_->text;  // the song card names the level, band and song
    find("resultsStars")->caption = std::to_string(std::llround(values_.porcentaje * 100)) + " " +
                                    std::to_string(starBarFans(values_.porcentaje));
    find("resultsScore")->caption = std::to_string(results_->score);
    find("resultsFans")->caption = std::to_string(results_->fans);
    find("resultsCash")->caption = std::to_string(results_->cash);
    for (int i = 0; i < level_.lanes; ++i) {
        const LaneCounters& t = tally_[i];
        lanes_[i].stats->caption = std::to_string(t.hits) + " " + std::to_string(t.misses) + " " +
                                   std::to_string(t.wrongTaps) + " " + std::to_string(t.launches);
        lanes_[i].timing->caption = timingCaption(hitErrors_[i]);
    }
    for (Control* c : resultsPictures_) {
        c->value = 0;
        c->visible = true;
    }
}

}  // namespace gira
