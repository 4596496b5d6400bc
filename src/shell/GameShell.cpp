#include "shell/GameShell.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "levels/LevelInfo.h"
#include "platform/Flags.h"
#include "shell/Layouts.h"
#include "shell/ScreenTable.h"

namespace gira {

namespace {
// "menuAmpli" -> "gotoMenuAmpli"
std::string gotoName(std::string_view id) {
    std::string name = "goto" + std::string(id);
    if (name.size() > 4)
        name[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[4])));
    return name;
}

}  // namespace

void setText(Control& root, std::string_view path, std::string text) {
    if (auto* t = root.findAs<TextField>(path)) t->text = std::move(text);
}

void setVisible(Control& root, std::string_view path, bool visible) {
    if (auto* c = root.find(path)) c->visible = visible;
}

std::string fieldText(const Control& root, std::string_view path) {
    auto* field = root.findAs<TextField>(path);
    return field != nullptr ? field->text : std::string();
}

void showLanguage(Clip& panel, std::string_view idioma) {
    panel.gotoAndStop(idioma);
}

void pairButtons(Control& root, std::string_view name, std::string_view idioma,
                 const std::string& handlerId, const std::function<void()>& handler) {
    const std::string es(name);
    const std::string en = es + "EN";
    setVisible(root, es, idioma == "ES");
    setVisible(root, en, idioma == "EN");
    bindTap(root, es, handlerId, handler);
    bindTap(root, en, handlerId, handler);
}

void bindTap(Control& root, std::string_view path, const std::string& handlerId,
             const std::function<void()>& handler) {
    if (auto* b = root.findAs<Button>(path)) b->onTap.bind(handlerId, handler);
}

GameShell::GameShell(Scheduler& scheduler, ShellPlatform platform, const Settings& settings)
    : scheduler_(scheduler),
      platform_(platform),
      settings_(settings),
      store_(platform.record),
      profile_(store_, &platform.log),
      server_(
          platform.http, settings.get("server.base"), [this] { return profile_.getModo(); },
          &scheduler, nullptr),  // a failed exchange leaves no trace, not even a log line
      replies_(profile_, platform.log, ServerHooks{}),
      ticker_(scheduler, [this] { displayTick(); }),
      main_("main", {0, 0, kStageWidth, kStageHeight}, kScreenCount),
      screen_(std::make_unique<Clip>("", Box{0, 0, kStageWidth, kStageHeight}, 1)) {
    for (const auto& row : screenTable()) {
        if (!row.id.empty()) main_.setLabel(row.frame, std::string(row.id));
        main_.setScript(row.frame, [this, f = row.frame] { enterFrame(f); });
    }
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
                            std::string_view lvl) {
    // The replay belongs to this report only.
    const std::string replay = std::exchange(scoreReplay_, {});
    server_.uploadScore(
        user, score, fans, cash, modo, std::string(lvl),
        [this](const form::Values& v) { replies_.dataOnSaveScore(v); }, replay);
}

GameShell::~GameShell() = default;

void GameShell::start() {
    ticker_.start(scheduler_.now());
    main_.gotoAndStop(1);
}

std::string_view GameShell::screenId() const {
    if (!roomScreenId_.empty()) return roomScreenId_;
    return screenRow(frame()).id;
}

void GameShell::showRoomScreen(std::string id, std::unique_ptr<Clip> root) {
    leaveScreen();
    roomScreenId_ = std::move(id);
    screen_ = std::move(root);
    enteredThisTick_ = true;
    if (ticker_.count() == 0) ticker_.start(scheduler_.now());
}

void GameShell::addSetup(std::string_view screenId, std::function<void(Clip&)> setup) {
    setups_[std::string(screenId)].push_back(std::move(setup));
}

void GameShell::gotoScreen(std::string_view screenId) {
    if (frameOf(screenId) == 0) {
        platform_.log.line("no screen \"" + std::string(screenId) + "\"");
        return;
    }
    main_.gotoAndStop(screenId);
}

void GameShell::cerrar() {
    platform_.log.line("cerrar");
    close();
}

TextField* GameShell::focusedField() const {
    return focused_ != nullptr && focused_->shown() ? focused_ : nullptr;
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

void GameShell::leaveScreen() {
    if (screen_) retired_.push_back(std::move(screen_));
    ++generation_;
    roomScreenId_.clear();
    presses_.clear();
    if (focused_ != nullptr) {
        focused_ = nullptr;
        if (onTextInput) onTextInput(false);
    }
}

void GameShell::enterFrame(int frame) {
    main_.stop();  // every set-up first stops the sequence on its own frame
    leaveScreen();
    const ScreenRow& row = screenRow(frame);
    const LevelInfo* levelInfo = levelByKey(row.id);
    if (levelInfo != nullptr) {
        // A stage counts its frames from its creation: frame f comes f - 1 ticks later, on a
        // tick grid that starts now (the song's time zero): tick n at levelStart_ + tickTime(n).
        levelStart_ = scheduler_.now();
        ticker_.start(levelStart_, 1);
    }
    if (levelInfo != nullptr && makeLevelStage) {
        screen_ = makeLevelStage(*this, *levelInfo);
    } else {
        screen_ = buildScreen(frame, idioma_);
    }
    enteredThisTick_ = true;
    setUp(frame, *screen_);
    auto it = setups_.find(row.id);
    if (it != setups_.end()) {
        for (auto& setup : it->second) setup(*screen_);
    }
    if (onEnter) onEnter(frame);
}

void GameShell::bindBack(Clip& root, std::string_view target) {
    const std::string id(target);
    bindTap(root, "bVolver", gotoName(id), [this, id] { gotoScreen(id); });
}

void GameShell::loading() {
    preloader_.step();
    if (auto* bar = screen_->find("barra")) bar->value = float(preloader_.fraction());
    if (preloader_.done()) {
        displayTickHandlers_.unbind("loading");
        // A test's goto may have left the preload before it finished: the load completes, and
        // the start sequence goes on only from where it was.
        if (main_.currentFrame() == 1) playOn();
    }
}

void GameShell::setUp(int frame, Clip& root) {
    if (frame <= 5) {
        setUpStart(frame, root);
        return;
    }
    const ScreenRow& row = screenRow(frame);
    setUpMenus(row.id, root);
}

void GameShell::setUpStart(int frame, Clip& root) {
    switch (frame) {
        case 1:
            // handleKeyDown is bound for the whole run: key() serves every hardware key.
            displayTickHandlers_.bind("loading", [this] { loading(); });
            break;
        case 2:
            tiempo_ = std::make_unique<Timer>(scheduler_, millis(3000));
            [[fallthrough]];
        case 3:
        case 4:
            tiempo_->onTick.bind("ejecutar", [this, frame] {
                tiempo_->onTick.unbind("ejecutar");
                if (main_.currentFrame() == frame) playOn();  // still on this splash
            });
            tiempo_->start();
            break;
        case 5:
            if (platform_.banner.supported()) {
                platform_.banner.init(settings_.get("ads.unit"));
                platform_.banner.show(HAlign::Right, VAlign::Bottom);
            }
            idioma_.clear();
            bindTap(root, "bEN", "gameEnglish", [this] {
                idioma_ = "EN";
                gotoScreen("menu1");
            });
            bindTap(root, "bES", "gameSpanish", [this] {
                idioma_ = "ES";
                gotoScreen("menu1");
            });
            break;
    }
}

void GameShell::setUpMenus(std::string_view id, Clip& root) {
    auto language = [&](std::string_view panel) {
        if (auto* p = root.findAs<Clip>(panel)) showLanguage(*p, idioma_);
    };
    auto go = [&](std::string_view path, std::string_view target) {
        const std::string t(target);
        bindTap(root, path, gotoName(t), [this, t] { gotoScreen(t); });
    };
    const std::string_view back = screenRow(frameOf(id)).back;

    if (id == "menu1") {
        profile_.reset();
        language("info");
        setVisible(root, "bSinRegEN", idioma_ == "EN");
        setVisible(root, "bConRegEN", idioma_ == "EN");
        setVisible(root, "bSinReg", idioma_ == "ES");
        setVisible(root, "bConReg", idioma_ == "ES");
        go("bInfo", "info");
        profile_.seedRecord();
        pairButtons(root, "bSinReg", idioma_, "gotoLoginSinReg",
                    [this] { gotoScreen("loginSinReg"); });
        pairButtons(root, "bConReg", idioma_, "gotoLoginConReg",
                    [this] { gotoScreen("loginConReg"); });
        bindTap(root, "bBack", "cerrar", [this] { cerrar(); });
    } else if (id == "loginSinReg") {
        language("fondo");
        if (auto name = profile_.cargarUsuario("guest")) setText(root, "tUser", *name);
        bindTap(root, "bPlayAsGuest", "playAsGuest", [this] {
            profile_.putUser(fieldText(*screen_, "tUser"));
            profile_.setModo(PlayerProfile::kGuest);
            if (!profile_.cargarUsuario("guest")) profile_.guardarDatosGuest("guest");
            gotoScreen("menu2");
        });
        bindBack(root, back);
    } else if (id == "loginConReg") {
        setVisible(root, "bPlay", true);
        language("fondo");
        pairButtons(root, "bRegistro", idioma_, "gotoRegistro", [this] { gotoScreen("registro"); });
        if (auto* pass = root.findAs<TextField>("tPass")) pass->masked = true;
        if (auto name = profile_.cargarUsuario("username")) setText(root, "tUser", *name);
        bindBack(root, back);
    } else if (id == "registro") {
        language("fondo");
        // The register buttons' `validaCampos` is the account room's.
        setVisible(root, "bRegistro", idioma_ == "ES");
        setVisible(root, "bRegistroEN", idioma_ == "EN");
        const std::string site = settings_.get("web.site");
        pairButtons(root, "bPrivacidad", idioma_, "gotoPrivacity",
                    [this, site] { platform_.browser.open(site + "privacy.php"); });
        pairButtons(root, "bTerminos", idioma_, "gotoTerms",
                    [this, site] { platform_.browser.open(site + "terms_of_use.php"); });
        bindBack(root, back);
    } else if (id == "menu2") {
        if (!platform_.banner.setVisible()) platform_.log.line("still visible!");
        setText(root, "tUser", profile_.usuario);
        language("mPizarra");
        if (profile_.isGuest()) profile_.loadFromRecord();
        setText(root, "tFans", decimalText(profile_.fans));
        setText(root, "tCash", decimalText(profile_.cash));
        setText(root, "tScore", decimalText(profile_.score_total));
        go("bInfo", "info2");
        go("bTour", "tour");
        go("bAmpli", "menuAmpli");
        go("bClubs", "menuClubsArtistas");
        go("bItems", "menuItems");
        go("bQuiz", "menuQuiz");
        bindTap(root, "bBack", "cerrar", [this] { cerrar(); });
    } else if (id == "menuAmpli") {
        go("bCreditos", "creditos");
        go("bLogros", "logros");
        go("bRanking", "menuRanking");
        go("bMoreApps", "moreApps");
        go("bInfo", "infoAmpli");
        bindBack(root, back);
    } else if (id == "logros") {
        language("fondo");
        const auto& logros = profile_.getLogros();
        for (int i = 0; i < 9; ++i) {
            setVisible(root, "tick" + std::to_string(i), flagSetAt(logros, i + 1));
        }
        bindBack(root, back);
    } else if (id == "menuRanking") {
        lev.clear();
        for (const auto& level : levelTable()) {
            const std::string n = std::to_string(level.number);
            setVisible(root, "bLevel" + n, idioma_ == "EN");
            setVisible(root, "bNivel" + n, idioma_ == "ES");
            const std::string key(level.key);
            std::string handler = "gotoLvl" + key.substr(3);
            auto choose = [this, key] {
                lev = key;
                gotoScreen("ranking");
            };
            bindTap(root, "bLevel" + n, handler, choose);
            bindTap(root, "bNivel" + n, handler, choose);
        }
        bindTap(root, "bTotal", "gotoTotal", [this] {
            lev = "total";
            gotoScreen("ranking");
        });
        bindBack(root, back);
    } else if (id == "moreApps") {
        for (int i = 1; i <= 8; ++i) {
            const std::string url = settings_.get(i == 8 ? std::string("moreapps.site")
                                                         : "moreapps.app" + std::to_string(i));
            bindTap(root, "bApp" + std::to_string(i), "open" + std::to_string(i),
                    [this, url] { platform_.browser.open(url); });
        }
        bindBack(root, back);
    } else if (id == "menuClubsArtistas") {
        go("bArtistas", "menuArtistas");
        go("bClubs", "menuClubs");
        go("bInfo", "infoClubs");
        bindBack(root, back);
    } else if (id == "menuArtistas") {
        group.clear();
        for (const auto& level : levelTable()) {
            const std::string value(level.bandPage.group);
            bindTap(root, "b" + value, "goto" + value, [this, value] {
                group = value;
                gotoScreen("infoArtistas");
            });
        }
        bindBack(root, back);
    } else if (id == "infoArtistas") {
        bindBack(root, back);
        if (auto* card = root.findAs<Clip>("mCard")) {
            // The card's own key picks its three addresses; frames 2..7 set it on entry.
            auto cardKey = std::make_shared<std::string>(group);
            for (int f = 2; f <= kLevelCount; ++f) {
                const std::string_view key = levelByCardFrame(f)->bandPage.key;
                card->setScript(f, [cardKey, key] { *cardKey = key; });
            }
            card->gotoAndStop(group);
            auto open = [this, cardKey](const char* what) {
                for (const auto& level : levelTable()) {
                    if (*cardKey != level.bandPage.key) continue;
                    if (std::string_view(what) == "bio") {
                        platform_.browser.open(settings_.get("tembrio.base") +
                                               std::string(level.bandPage.bioPath));
                    } else {
                        platform_.browser.open(settings_.get("band." + *cardKey + "." + what));
                    }
                }
            };
            bindTap(*card, "bFace", "gotoFacebook", [open] { open("facebook"); });
            bindTap(*card, "bTwitter", "gotoTwitter", [open] { open("twitter"); });
            bindTap(*card, "bBio", "gotoTembrio", [open] { open("bio"); });
        }
    } else if (id == "menuClubs") {
        club.clear();
        static const std::array<const char*, 3> clubs = {"pagesos", "goleta", "roses"};
        for (int i = 0; i < 3; ++i) {
            const std::string key = clubs[i];
            const std::string n = std::to_string(i + 1);
            bindTap(root, "bFace" + n, "gotoFacebook" + n, [this, key] {
                club = key;
                platform_.browser.open(settings_.get("club." + club + ".facebook"));
            });
            if (i < 2) {
                bindTap(root, "bTwitter" + n, "gotoTwitter" + n, [this, key] {
                    club = key;
                    platform_.browser.open(settings_.get("club." + club + ".twitter"));
                });
            }
        }
        bindBack(root, back);
    } else if (id == "menuItems") {
        for (int k = 1; k <= 5; ++k) go("bItem" + std::to_string(k), "item" + std::to_string(k));
        go("bInfo", "infoItems");
        bindBack(root, back);
    } else if (id == "menuQuiz") {
        go("bInfo", "infoQuiz");
        bindBack(root, back);
    } else if (id.rfind("item", 0) == 0) {
        language("info");
        language("mComprado");
        bindBack(root, back);
    } else if (id == "tour") {
        level.clear();
        bindBack(root, back);
    } else if (levelByKey(id) != nullptr) {
        // A level screen only stops: its stage runs by itself.
    } else {
        // Information pages and the screens whose content other rooms add.
        language("info");
        if (!back.empty()) bindBack(root, back);
    }
}

// --- Input ------------------------------------------------------------------------------------

void GameShell::pointer(const PointerEvent& event) {
    retired_.clear();
    using Phase = PointerEvent::Phase;
    auto release = [&](std::int64_t id) -> std::optional<Press> {
        for (auto it = presses_.begin(); it != presses_.end(); ++it) {
            if (it->pointerId == id) {
                Press p = *it;
                presses_.erase(it);
                p.button->pressed = false;
                return p;
            }
        }
        return std::nullopt;
    };
    switch (event.phase) {
        case Phase::Down: {
            release(event.pointerId);
            if (Button* b = buttonAt(*screen_, event.x, event.y)) {
                b->pressed = true;
                presses_.push_back({event.pointerId, b});
            } else if (TextField* t = textFieldAt(*screen_, event.x, event.y)) {
                focused_ = t;
                if (onTextInput) onTextInput(true);
            }
            break;
        }
        case Phase::Up: {
            auto press = release(event.pointerId);
            if (!press) break;
            // A tap is a press and a release on the same control.
            if (buttonAt(*screen_, event.x, event.y) == press->button) press->button->onTap.emit();
            break;
        }
        case Phase::Move:
            for (const auto& p : presses_) {
                if (p.pointerId != event.pointerId) continue;
                p.button->pressed = p.button->box.contains(event.x, event.y);
            }
            break;
        case Phase::Cancel:
            release(event.pointerId);
            break;
    }
}

bool GameShell::tap(std::string_view path) {
    retired_.clear();
    auto* b = screen_->findAs<Button>(path);
    if (b == nullptr || !b->shown()) return false;
    b->onTap.emit();
    return true;
}

void GameShell::key(HardwareKey key) {
    // handleKeyDown: back closes the app on every screen; menu and search do nothing.
    if (key == HardwareKey::Back) close();
}

void GameShell::text(const TextEvent& event) {
    TextField* field = focusedField();
    if (field == nullptr) return;
    if (event.kind == TextEvent::Kind::Insert) {
        field->text += event.utf8;
    } else if (!field->text.empty()) {
        std::size_t cut = field->text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(field->text[cut]) & 0xC0) == 0x80) --cut;
        field->text.erase(cut);
    }
}

}  // namespace gira
