#include "rhythm/LevelStage.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "levels/ChartRules.h"
#include "rhythm/Lanes.h"
#include "rhythm/PlayfieldGeometry.h"
#include "rhythm/Replay.h"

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
      plan_(level, chart),
      chartDigest_(chartDigest(chart)),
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
    replayMark_ = &add(std::make_unique<Graphic>("replayMark", playfield::kReplayMark));
    replayMark_->look = "results.replay";
    replayMark_->visible = false;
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

void LevelStage::showKept() {
    const bool kept = host_.playKept();
    if (kept == keptShown_) return;
    keptShown_ = kept;
    tResultado_->text = results_->text;
    if (!kept) return;
    tResultado_->text += '\r';
    tResultado_->text += host_.getIdioma() == "ES"
                             ? "El servidor no responde: tu actuaci\u00F3n queda guardada en este "
                               "dispositivo y se enviar\u00E1 cuando responda."
                             : "The server is not answering: your play is kept on this device and "
                               "will be sent when it answers.";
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
    if (results_) showKept();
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
    judge_ = std::make_unique<Judge>(plan_, inputDelay_, hold_);
    judge_->tick(ticks_);
    syncValues();
    barraEstrellas_->redraw(values_.porcentaje);
    tSong_->visible = false;  // the intro ends; the play field takes the stage
    songIntro_->visible = false;
    showPlayfield(true);
    for (int i = 0; i < level_.lanes; ++i) {
        const Lane lane = laneAt(i);
        lanes_[i].button->onTap.bind(std::string(laneNames(lane).handler),
                                     [this, lane] { tapLane(lane); });
    }
    onDisplayTick.bind("fControl", [this] { fControl(); });
}

void LevelStage::launch(Lane lane, int frame) {
    note(lane).launch();
    ++launches_[laneIndex(lane)];
    if (events_ != nullptr) events_->onLaunch(lane, frame);
}

void LevelStage::setHold(TimeUs hold) {
    hold_ = std::max<TimeUs>(hold, 0);
}

void LevelStage::tapLane(Lane lane) {
    // Nothing is bound before frame 99; after the results the play is over.
    if (!hasLane(lane) || !judge_ || results_ || (watching_ && !tapMoment_)) return;
    const int i = laneIndex(lane);
    // Judged where the note is drawn at the tap's moment: between ticks it glides towards the
    // next frame's position (at a tick this is its box).
    const TimeUs arrival =
        tapMoment_ ? *tapMoment_ + inputDelay_ : host_.stageMoment().value_or(tickTime(ticks_));
    const auto verdict = judge_->tap(lane, arrival);
    if (!verdict) return;
    // What the player sees and hears comes at once; the figures as the judge settles them.
    if (verdict->run) {
        autoplayHitRun_[i] = *verdict->run;
        good_->restart();
        note(lane).hitFlag = 1;
        flashLane(lane, "hit", target(lane).box);
        if (events_ != nullptr) events_->onHit(lane);
    } else {
        bad_->restart();
        flashLane(lane, "wrong", button(lane).box);
        if (events_ != nullptr) events_->onWrongTap(lane);
    }
    followJudge();
}

void LevelStage::fControl() {
    judge_->tick(ticks_);
    if (!results_) score_->text = std::to_string(judge_->figures().shownScore);
    followJudge();
    barraEstrellas_->redraw(values_.porcentaje);
}

void LevelStage::followJudge() {
    const auto& events = judge_->events();
    bool redraw = false;
    for (; followed_ < events.size(); ++followed_) {
        const JudgeEvent& e = events[followed_];
        switch (e.kind) {
            case JudgeEvent::Kind::Hit:
                break;  // shown as it came
            case JudgeEvent::Kind::WrongTap:
                redraw = true;
                break;
            case JudgeEvent::Kind::Miss: {
                redraw = true;
                const int i = laneIndex(e.lane);
                bad_->restart();
                const Box& lb = lanes_[i].target->box;
                flashLane(e.lane, "miss",
                          {lb.x, barraFallo_->box.y - 30, lb.w, barraFallo_->box.h + 60});
                if (events_ != nullptr) events_->onMiss(e.lane);
                break;
            }
            case JudgeEvent::Kind::ComboBonus:
                movCombo_->restart();
                guitar_->restart();
                if (events_ != nullptr) events_->onComboBonus();
                break;
            case JudgeEvent::Kind::ComboPenalty:
                movComboNeg_->restart();
                if (events_ != nullptr) events_->onComboPenalty();
                break;
        }
    }
    syncValues();
    if (redraw) barraEstrellas_->redraw(values_.porcentaje);
    // With the taps on time the notes carry the flags as judged; otherwise a flag is set by a hit
    // as it comes and cleared when its note goes idle.
    if (inputDelay_ == 0 && hold_ == 0) {
        for (int i = 0; i < level_.lanes; ++i) lanes_[i].note->hitFlag = judge_->hitFlag(i);
    }
}

void LevelStage::syncValues() {
    if (!judge_) return;
    const JudgeFigures& f = judge_->figures();
    JudgementValues v = JudgementValues::startValues();
    v.porcentaje = f.porcentaje();
    v.puntuacion = results_ ? results_->score : f.puntuacion;
    v.combo = f.combo;
    v.comboNeg = f.comboNeg;
    v.cuentaFallos = f.cuentaFallos;
    values_ = v;
    for (int i = 0; i < level_.lanes; ++i) {
        const LaneFigures& lf = judge_->lanes()[static_cast<std::size_t>(i)];
        tally_[i] = {launches_[i], lf.hits, lf.wrongTaps, lf.misses, lf.notes};
    }
}

const std::vector<TimedTap>& LevelStage::judgedTaps() const {
    static const std::vector<TimedTap> none;
    return judge_ ? judge_->judgedTaps() : none;
}

const HitErrors& LevelStage::hitErrors() const {
    static const HitErrors none{};
    return judge_ ? judge_->hitErrors() : none;
}

void LevelStage::autoplayTaps() {
    for (int i = 0; i < level_.lanes; ++i) {
        const LanePieces& pieces = lanes_[i];
        if (inputDelay_ == 0) {
            // The note as drawn on this tick: over its target, not yet hit.
            if (pieces.note->hitFlag != 0 || !plan_.runOnTarget(i, tickTime(ticks_))) continue;
            const int run = plan_.runAt(i, ticks_);
            if (plan_.noteFrame(i, ticks_) >= playfield::kCentredFrame ||
                relaunchedBeforeCentred(i, plan_.runs(i)[static_cast<std::size_t>(run)].launch)) {
                pieces.button->onTap.emit();
            }
            continue;
        }
        // With a delay, autoplay taps as a player would: on the note it saw a delay ago, at the
        // moment that note was centred (the tap arrives within this tick), or as soon as it saw
        // it on its target when it is relaunched before it is centred.
        const TimeUs seen = tickTime(ticks_) - inputDelay_;
        const auto run = plan_.runOnTarget(i, seen);
        if (!run || autoplayHitRun_[i] == *run) continue;
        const std::int64_t launched = plan_.runs(i)[static_cast<std::size_t>(*run)].launch;
        TimeUs at = seen;
        if (!relaunchedBeforeCentred(i, launched)) {
            const TimeUs centred = tickTime(launched + kTicksLaunchToTarget);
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
    // The judge settled everything up to this tick on it (step (d)).
    const PlayOutcome play{static_cast<int>(values_.puntuacion), values_.porcentaje,
                           values_.cuentaFallos};
    results_ = runResults(level_, play, host_, [this](const LevelResult& settled) {
        Replay r;
        r.level = std::string(level_.key);
        r.chartDigest = chartDigest_;
        r.guitar = multiplierGuitar(host_.getItems());
        r.granted = settled.granted;
        r.taps = judgedTaps();
        r.inputDelayMs = static_cast<int>(inputDelay_ / kMicrosPerMilli);
        replay_ = r;
        return encodeReplay(r);
    });
    // From here on the score field shows the score after the guitar multiplier, from this tick.
    values_.puntuacion = results_->score;
    score_->text = std::to_string(values_.puntuacion);
    tResultado_->text = results_->text;
    tResultado_->visible = true;
    showKept();
    // The play field stays in the tree but out of sight: hidden buttons take no taps, so the
    // results' picture is not judged into.
    showPlayfield(false);
    fillResultsPictures();
    const bool en = host_.getIdioma() == "EN";
    bVolver_->caption = en ? "BACK TO THE TOUR" : "VOLVER A LA GIRA";
    if (watching_) {
        // A watched play says so, and goes back to where it was chosen.
        replayMark_->caption = en ? "REPLAY" : "REPETICI\u00d3N";
        replayMark_->visible = true;
        bVolver_->caption = en ? "BACK" : "VOLVER";
    }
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
                                   std::to_string(t.wrongTaps) + " " + std::to_string(t.notes);
        lanes_[i].timing->caption = timingCaption(hitErrors()[i]);
    }
    for (Control* c : resultsPictures_) {
        c->value = 0;
        c->visible = true;
    }
}

}  // namespace gira
