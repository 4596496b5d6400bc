// The game's one top-level object: the main sequence of screens (ScreenTable) and its navigation,
// the language, the shared timer `tiempo`, the hardware keys, the banner, the player profile, and
// every piece of state that lives longer than a screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Control.h"
#include "engine/DisplayTicker.h"
#include "engine/Scheduler.h"
#include "engine/Timer.h"
#include "net/GameServerClient.h"
#include "net/ServerReplies.h"
#include "platform/AssetFiles.h"
#include "platform/BannerAds.h"
#include "platform/Browser.h"
#include "platform/DebugLog.h"
#include "platform/HttpClient.h"
#include "platform/InputEvent.h"
#include "platform/KeyValueRecord.h"
#include "platform/Random.h"
#include "profile/GuestStore.h"
#include "profile/PlayerProfile.h"
#include "shell/Preloader.h"
#include "shell/Settings.h"

namespace gira {

struct LevelInfo;

struct ShellPlatform {
    DebugLog& log;
    Browser& browser;
    BannerAds& banner;
    AssetFiles& assets;
    Random& random;
    KeyValueRecord& record;
    HttpClient& http;
};

class GameShell {
  public:
    GameShell(Scheduler& scheduler, ShellPlatform platform, const Settings& settings);
    ~GameShell();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // Enters frame 1 and starts the display ticks at the scheduler's current time.
    void start();

    // --- Events (each one handled to its end) -------------------------------------------------
    void pointer(const PointerEvent& event);
    void key(HardwareKey key);  // handleKeyDown
    void text(const TextEvent& event);
    // A tap on a named control of the current screen (the script's `tap`): false when there is
    // no such button or it is not shown.
    bool tap(std::string_view path);

    // --- State ------------------------------------------------------------------------------
    bool closed() const { return closed_; }
    int frame() const { return main_.currentFrame(); }
    std::string_view screenId() const;
    Clip& screen() { return *screen_; }
    const Clip& screen() const { return *screen_; }
    // Bumped on every screen entry: lets callers notice that the screen was rebuilt.
    std::uint64_t screenGeneration() const { return generation_; }
    // A reply handler that runs only while the screen entry it is made on is still the current
    // one: replies outlive the screen that sent them, and one that comes after the player left
    // (or came back to a fresh entry) is dropped.
    GameServerClient::ReplyHandler forThisScreen(GameServerClient::ReplyHandler handler) const {
        return [this, sentFrom = generation_, handler = std::move(handler)](const form::Values& v) {
            if (generation_ == sentFrom) handler(v);
        };
    }
    const DisplayTicker& ticker() const { return ticker_; }
    Preloader& preloader() { return preloader_; }
    const Settings& settings() const { return settings_; }
    TextField* focusedField() const;

    // --- Operations of the shell -----------------------------------------------------------
    const std::string& getIdioma() const { return idioma_; }
    PlayerProfile& profile() { return profile_; }
    const PlayerProfile& profile() const { return profile_; }
    const std::string& getUser() const { return profile_.getUser(); }
    int getModo() const { return profile_.getModo(); }
    // Going to a screen: jump to its label and stop there (runs its set-up).
    void gotoScreen(std::string_view screenId);
    // Lets the main sequence advance; the next frame's set-up stops it.
    void playOn() { main_.play(); }
    // Closes the app (nothing is saved on the way out).
    void close() { closed_ = true; }
    void cerrar();

    // Values the screens of the extras, quiz and tour keep in the shell.
    std::string level;  // the LevelKey of the contract offer in progress
    std::string lev;    // the chosen ranking
    std::string group;  // the band chosen on the artists menu
    std::string club;   // the club whose link was tapped

    // --- Wiring for rooms built elsewhere --------------------------------------------------
    // Builds the screen root of a level (its LevelStage); the default is an empty stage.
    std::function<std::unique_ptr<Clip>(GameShell&, const LevelInfo&)> makeLevelStage;
    // Extra set-up for a screen whose content lives in another room (login, quiz, shop, tour,
    // ranking ...): runs after the shell's own set-up of that screen, on every entry.
    void addSetup(std::string_view screenId, std::function<void(Clip& root)> setup);
    // Asks the platform to start or stop text entry (a text field got or lost the focus).
    std::function<void(bool)> onTextInput;
    // A room's own screen outside the main sequence (the calibration's steps): shown at once in
    // place of the current one under `id`, ticked like any screen, until the next entry. Starts
    // the display ticks when the shell has not been started.
    void showRoomScreen(std::string id, std::unique_ptr<Clip> root);
    // Runs after every screen entry, once its set-up is done (the app starts a level's song).
    std::function<void(int frame)> onEnter;
    // When the current level's stage was created (its frame 1; the song's time zero).
    TimeUs levelStartTime() const { return levelStart_; }
    // How far `t` lies between the last display tick and the next, 0..1: where drawing puts
    // the moving clips, and where a tap finds its note.
    double tickPhaseAt(TimeUs t) const;
    double tickPhase() const { return tickPhaseAt(scheduler_.now()); }

    // Every request to the game server, and the reply handlers by their names.
    GameServerClient& server() { return server_; }
    ServerReplies& replies() { return replies_; }
    // The requests of a level's results (the account-only ones send nothing for a guest).
    void uploadLevel(std::string_view key);
    // The replay text the next score report carries (the play being reported).
    void setScoreReplay(std::string text) { scoreReplay_ = std::move(text); }
    void uploadScore(const std::string& user, int score, int fans, int cash, int modo,
                     std::string_view lvl);

    DebugLog& log() { return platform_.log; }
    AssetFiles& assets() { return platform_.assets; }
    Random& random() { return platform_.random; }
    Scheduler& scheduler() { return scheduler_; }
    Timer* tiempo() { return tiempo_.get(); }

  private:
    void displayTick();
    void enterFrame(int frame);
    void leaveScreen();
    void setUp(int frame, Clip& root);
    void setUpStart(int frame, Clip& root);
    void setUpMenus(std::string_view id, Clip& root);
    void bindBack(Clip& root, std::string_view target);
    void loading();

    Scheduler& scheduler_;
    ShellPlatform platform_;
    const Settings& settings_;
    GuestStore store_;
    PlayerProfile profile_;
    GameServerClient server_;
    ServerReplies replies_;
    Preloader preloader_;
    DisplayTicker ticker_;
    HandlerSet displayTickHandlers_;  // what is bound to the display tick (the preload test)
    Clip main_;                       // the main sequence: one frame per screen
    std::unique_ptr<Clip> screen_;    // the current screen's display tree
    std::vector<std::unique_ptr<Clip>> retired_;  // screens left during the current event
    std::uint64_t generation_ = 0;
    std::string roomScreenId_;  // while a room's own screen is shown
    std::unique_ptr<Timer> tiempo_;
    std::map<std::string, std::vector<std::function<void(Clip&)>>, std::less<>> setups_;
    std::string idioma_;
    bool closed_ = false;
    bool enteredThisTick_ = false;
    TimeUs levelStart_ = 0;
    std::string scoreReplay_;

    // Pressed buttons and the focused field belong to the current screen: both are dropped on
    // every screen entry, before the old tree is retired.
    struct Press {
        std::int64_t pointerId;
        Button* button;
    };
    std::vector<Press> presses_;
    TextField* focused_ = nullptr;
};

// Language panels and paired buttons: one helper for every screen.
// Jumps a panel (frames labelled "ES" and "EN") to the frame of the language.
void showLanguage(Clip& panel, std::string_view idioma);
// Shows the button of the current language (the English one is named with "EN" appended),
// hides its partner, and binds both to the same handler.
void pairButtons(Control& root, std::string_view name, std::string_view idioma,
                 const std::string& handlerId, const std::function<void()>& handler);
// A text field's text by path ("" when the screen has no such field), and setting it.
std::string fieldText(const Control& root, std::string_view path);
void setText(Control& root, std::string_view path, std::string text);
// Shows or hides a control by path, if the screen has it.
void setVisible(Control& root, std::string_view path, bool visible);
// Binds a button by path, if the screen has it.
void bindTap(Control& root, std::string_view path, const std::string& handlerId,
             const std::function<void()>& handler);

}  // namespace gira
