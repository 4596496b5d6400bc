/*
 * Adds the screens of the tour, shop, account, ranking, quiz and settings to the shell, and one
 * screen per level whose root is built by makeStage(). Each stage is paired with a driver that
 * keeps its clock, and host_ or a WatchHost stands between the stage and the shell. To show a
 * replay, watch() parks it in watching_ and sends the shell to the level's screen; makeStage()
 * then picks it up, posts its taps to the driver and clears it. Charts are loaded on first use and
 * kept in one slot per level, shared by the preload, the stages and the replay checks.
 */
#include "app/Rooms.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "account/Account.h"
#include "calibrate/CalibrationRoom.h"
#include "calibrate/SettingsScreen.h"
#include "extras/Ranking.h"
#include "levels/ChartFile.h"
#include "rhythm/Lanes.h"
#include "rhythm/LevelStage.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"
#include "rhythm/StageDriver.h"
#include "shell/GameShell.h"
#include "shop/GuitarShop.h"
#include "tour/TourMap.h"

namespace gira {

// The host of a watched replay: the shell's language and way back, the replay's profile.
class Rooms::WatchHost final : public ReplayProfileHost {
  public:
    WatchHost(GameShell& shell, Replay replay, ScreenId backTo)
        : ReplayProfileHost(std::move(replay)), shell_(shell), backTo_(backTo) {}
    std::string getIdioma() const override { return shell_.getIdioma(); }
    // The results' way back: where the replay was chosen.
    void showTour() override { shell_.gotoScreen(backTo_); }

  private:
    GameShell& shell_;
    ScreenId backTo_;
};

Rooms::Rooms(GameShell& shell) : shell_(shell), host_(shell) {
    installTour(shell);
    installGuitarShop(shell);
    installAccount(shell);
    installRanking(shell);
    quiz_ = installQuiz(shell);
    // One calibration for the run: each visit starts it afresh (its beats of an earlier visit
    // do nothing).
    installSettings(shell, [this] {
        if (!calibration_) {
            calibration_ = std::make_unique<CalibrationRoom>(
                shell_, CalibrationPorts{audio_, "", [this] {
                                             if (onCalibrationLeft) onCalibrationLeft();
                                             shell_.gotoScreen(screen::kAjustes);
                                         }});
        }
        calibration_->open();
    });
    // makeRoot keeps a reference to the table's own entry, not a copy, so the level table has to
    // live as long as the screens do.
    for (const LevelInfo& level : levelTable()) {
        shell.addScreen({.id = ScreenId(level),
                         .back = screen::kTour,
                         .what = "level " + std::to_string(level.number),
                         .makeRoot = [this, &level] { return makeStage(level); }});
    }
    // A replay fetched from a ranking plays here and comes back there.
    shell.shared().watch = [this](const std::string& text, ScreenId backTo) {
        // Text that does not decode against the present charts gives false, as does a refusal by
        // watch(), whose reason is dropped here: the caller learns only that nothing plays.
        const auto replay = decodeReplay(text, charts());
        std::string why;
        if (!replay) return false;
        return watch(*replay, why, backTo);
    };
    // Only stages built on host_ reach this. A watched play settles on its WatchHost, so it does
    // not replace the player's own last replay; nor does a stage that has no replay to give.
    host_.onSettled = [this](const LevelResult&) {
        if (const LevelStage* stage = currentStage(); stage != nullptr && stage->replay()) {
            lastReplay_ = stage->replay();
        }
    };
}

std::unique_ptr<Clip> Rooms::makeStage(const LevelInfo& level) {
    std::unique_ptr<LevelStage> stage;
    // A replay waiting for another level stays parked, and this level is then played as an
    // ordinary game.
    if (watching_ && watching_->level == level.key) {
        // A watched play shows its results but pays the watcher nothing and reports nothing.
        watchHost_ = std::make_unique<WatchHost>(shell_, *watching_, watchBackTo_);
        stage = std::make_unique<LevelStage>(level, chart(level), *watchHost_, events_);
        stage->setWatching(true);
        stage->setInputDelay(millis(watching_->inputDelayMs));
    } else {
        stage = std::make_unique<LevelStage>(level, chart(level), host_, events_);
        stage->setAutoplay(autoplay_);
        stage->setInputDelay(millis(shell_.settings().millis("input.offsetMs")));
        stage->setHold(tapHold_);
    }
    // The shell's display ticker ticks the stage on the grid it restarted for the level at
    // levelStartTime(); the driver keeps the stage's clock and delivers replayed taps.
    driver_ = std::make_unique<StageDriver>(shell_.scheduler(), *stage, shell_.levelStartTime(),
                                            [this, generation = shell_.screenGeneration()] {
                                                return shell_.screenGeneration() == generation;
                                            });
    // Set for watched and played stages alike, so that host_ measures a tap's moment from the
    // origin of the newest stage.
    host_.driver = driver_.get();
    // The taps can be posted only now that the driver exists. Clearing watching_ comes last
    // because the host, the delay and the taps are read from it; once cleared, entering the level
    // again gives an ordinary game.
    if (watching_ && watching_->level == level.key) {
        driver_->post(watching_->taps);
        watching_.reset();
    }
    return stage;
}

std::array<NoteChart, kLevelCount> Rooms::charts() {
    std::array<NoteChart, kLevelCount> out;
    // Level numbers count from 1, so level 1 goes to index 0. Charts not read yet are loaded here.
    for (const LevelInfo& l : levelTable()) out[static_cast<std::size_t>(l.number - 1)] = chart(l);
    return out;
}

bool Rooms::watch(const Replay& replay, std::string& error, ScreenId backTo) {
    const LevelInfo* level = levelByKey(replay.level);
    if (level == nullptr || chartDigest(chart(*level)) != replay.chartDigest) {
        error = "the replay is not of a level as this game has it";
        return false;
    }
    // Both fields are set before the screen change, because makeStage() reads them when it builds
    // the level's root.
    watching_ = replay;
    watchBackTo_ = backTo;
    shell_.gotoScreen(ScreenId(*level));
    return true;
}

Rooms::~Rooms() {
    shell_.shared().watch = nullptr;  // the shell may outlive the rooms
}

CalibrationRoom* Rooms::calibration() const {
    // The calibration object is kept after the player leaves it, so its existence alone does not
    // tell that it is on screen; the screen's id does.
    if (!calibration_ || !shell_.screenId().starts_with("calibrate.")) return nullptr;
    return calibration_.get();
}

const NoteChart& Rooms::chart(const LevelInfo& level) {
    auto& slot = charts_[static_cast<std::size_t>(level.number - 1)];
    if (!slot) {
        // The result fills the slot even when the chart was refused, so the file is read and the
        // refusal logged once per run. A filled slot is not replaced later, which keeps returned
        // references good for the life of the rooms.
        auto loaded = loadChart(shell_.assets(), level);
        if (!loaded.ok()) shell_.log().notice("chart refused: " + loaded.error);
        slot = std::move(loaded.chart);
    }
    return *slot;
}

void Rooms::preloadCharts() {
    for (const auto& level : levelTable()) {
        const std::string name = chartAssetName(level);
        // A chart whose size is unknown still counts as one byte of the preload. The step answers
        // true even for a refused chart.
        const auto bytes = shell_.assets().size(name).value_or(1);
        shell_.preloader().add(name, bytes, [this, &level] {
            chart(level);
            return true;
        });
    }
}

void Rooms::setTapHold(TimeUs hold) {
    tapHold_ = hold;
}

void Rooms::setAutoplay(bool on) {
    autoplay_ = on;
    if (LevelStage* stage = currentStage()) stage->setAutoplay(on);
}

void Rooms::laneKey(int lane) {
    if (lane < 1 || lane > kLaneCount) return;
    // Keys count lanes from 1 and laneAt() from 0: key 1 asks for laneAt(0). Numbers outside the
    // range were dropped above.
    shell_.tap(laneNames(laneAt(lane - 1)).button);
}

LevelStage* Rooms::currentStage() const {
    return dynamic_cast<LevelStage*>(&shell_.screen());
}

std::string Rooms::stageJson() const {
    const LevelStage* stage = currentStage();
    if (stage == nullptr) return {};
    const StageSnapshot s = stage->snapshot();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"frame\":%d,\"puntuacion\":%lld,\"porcentaje\":%.10g,\"cuentaFallos\":%d,"
                  "\"combo\":%d,\"comboNeg\":%d}",
                  s.frame, static_cast<long long>(s.puntuacion), s.porcentaje, s.cuentaFallos,
                  s.combo, s.comboNeg);
    std::string json = buf;
    json.pop_back();  // the timing joins the object
    std::array<int, kLaneCount> notes{};
    for (int i = 0; i < kLaneCount; ++i) notes[i] = stage->tally()[i].notes;
    return json + ",\"timing\":" + timingJson(stage->hitErrors(), stage->level().lanes, &notes) +
           ",\"inputDelayMs\":" + std::to_string(stage->inputDelay() / kMicrosPerMilli) + "}";
}

}  // namespace gira
