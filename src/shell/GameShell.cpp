#include "shell/GameShell.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "shell/MenuScreens.h"
#include "shell/ScreenBinding.h"

namespace gira {

GameShell::GameShell(Scheduler& scheduler, ShellPlatform platform, const Settings& settings)
    : scheduler_(scheduler),
      platform_(platform),
      player_(settings),
      store_(platform.record),
      profile_(store_, &platform.log),
      server_(
          platform.http, settings.get("server.base"), [this] { return profile_.getModo(); },
          &scheduler, &platform.log),
      replies_(profile_, platform.log, ServerHooks{}),
      ticker_(scheduler, [this] { displayTick(); }),
      main_("main", {0, 0, kStageWidth, kStageHeight}, kScreenCount),
      screen_(std::make_unique<Clip>("", Box{0, 0, kStageWidth, kStageHeight}, 1)),
      input_([this](bool on) {
          if (onTextInput) onTextInput(on);
      }),
      startUp_(*this) {
    for (int f = 1; f <= kScreenCount; ++f) main_.setScript(f, [this, f] { enterFrame(f); });
    for (ScreenRow& row : startUp_.rows()) addScreen(std::move(row));
    addMenuScreens(*this);
    // Account writes the server has not answered wait in the record, and go out again later.
    server_.keepWritesIn(platform.record);
    server_.setStoredReplyHandler([this](std::string_view path, const form::Values& v) {
        replies_.dataOnStoredWrite(path, v);
    });
    // putLogro's request for an account.
    profile_.uploadLogros = [this](int n) {
        server_.uploadLogros(profile_.getUser(), n,
                             [this](const form::Values& v) { replies_.dataOnSaveLogro(v); });
    };
}

void GameShell::uploadLevel(std::string_view key) {
    server_.uploadLevel(profile_.getUser(), std::string(key),
                        [this](const form::Values& v) { replies_.dataOnSaveLevel(v); });
}

void GameShell::uploadScore(const std::string& user, int score, int fans, int cash, int modo,
                            std::string_view lvl, const std::string& replay) {
    server_.uploadScore(
        user, score, fans, cash, modo, std::string(lvl),
        [this](const form::Values& v) { replies_.dataOnSaveScore(v); }, replay);
}

GameShell::~GameShell() = default;

void GameShell::addScreen(ScreenRow row) {
    const ScreenId id = row.id;
    const int frame = screens_.add(std::move(row));
    if (!id.empty()) main_.setLabel(frame, std::string(id));
}

void GameShell::start() {
    if (const auto missing = screens_.unclaimed(); !missing.empty()) {
        std::string list;
        for (int f : missing) list += " " + std::to_string(f);
        throw std::logic_error("no screen for the frames" + list);
    }
    ticker_.start(scheduler_.now());
    main_.gotoAndStop(1);
}

std::string_view GameShell::screenId() const {
    if (!roomScreenId_.empty()) return roomScreenId_;
    return screens_.row(frame()).id;
}

void GameShell::showRoomScreen(std::string id, std::unique_ptr<Clip> root) {
    leaveScreen();
    roomScreenId_ = std::move(id);
    screen_ = std::move(root);
    enteredThisTick_ = true;
    if (ticker_.count() == 0) ticker_.start(scheduler_.now());
}

void GameShell::gotoScreen(ScreenId screenId) {
    if (screens_.frameOf(screenId) == 0) {
        platform_.log.notice("no screen \"" + std::string(screenId) + "\"");
        return;
    }
    main_.gotoAndStop(screenId);
}

void GameShell::cerrar() {
    platform_.log.line("cerrar");
    close();
}

// --- Ticks and frames ---------------------------------------------------------------------

double GameShell::tickPhaseAt(TimeUs t) const {
    if (ticker_.count() == 0) return 0.0;  // no tick yet on this grid
    return phaseBetween(ticker_.timeOf(ticker_.count() - 1), ticker_.nextTickTime(), t);
}

void GameShell::displayTick() {
    retired_.clear();
    enteredThisTick_ = false;
    displayTickHandlers_.emit();
    if (main_.playing()) main_.advance();
    // A screen entered during this tick starts advancing on the next one.
    if (!enteredThisTick_) screen_->tickTree();
}

// The screen on show is left: it is retired (with its presses and focus) and the next entry
// counts as a new one.
void GameShell::leaveScreen() {
    if (screen_) retired_.push_back(std::move(screen_));
    ++generation_;
    roomScreenId_.clear();
    input_.screenLeft();
}

// Entering a frame: the sequence stops there, the old screen is left, the row builds the new
// tree, binds its back button and runs its set-up.
void GameShell::enterFrame(int frame) {
    main_.stop();  // every set-up first stops the sequence on its own frame
    leaveScreen();
    const ScreenRow& row = screens_.row(frame);
    if (row.makeRoot) {
        // A stage counts its frames from its creation: frame f comes f - 1 ticks later, on a
        // tick grid that starts now (the song's time zero): tick n at levelStart_ + tickTime(n).
        levelStart_ = scheduler_.now();
        ticker_.start(levelStart_, 1);
        screen_ = row.makeRoot();
    } else {
        screen_ = screens_.build(frame, idioma_);
        if (!row.back.empty()) bindBack(*screen_, row.back);
    }
    enteredThisTick_ = true;
    if (row.setUp) row.setUp(*screen_);
    if (onEnter) onEnter(frame);
}

void GameShell::bindBack(Clip& root, ScreenId target) {
    bindTap(root, "bVolver", gotoName(target), [this, target] { gotoScreen(target); });
}

// --- Input ------------------------------------------------------------------------------------

void GameShell::pointer(const PointerEvent& event) {
    retired_.clear();
    inputMoment_ = event.time;
    input_.pointer(*screen_, event);
    inputMoment_.reset();
}

bool GameShell::tap(std::string_view path) {
    retired_.clear();
    return input_.tap(*screen_, path);
}

void GameShell::key(HardwareKey key) {
    // handleKeyDown: back closes the app on every screen; menu and search do nothing.
    if (key == HardwareKey::Back) close();
}

void GameShell::text(const TextEvent& event) {
    input_.text(event);
}

}  // namespace gira
