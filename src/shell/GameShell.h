// The game's one top-level object: the main sequence of screens (its table of screens, the
// screen on show and the entry to the next one), the display ticks that drive it, and what lives
// longer than a screen: the language, the shared timer `tiempo`, the profile, the server client
// and the values screens hand to each other. Rooms see it through ScreenContext.
#pragma once

#include <cstdint>
#include <functional>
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
#include "shell/InputRouter.h"
#include "shell/PlayerSettings.h"
#include "shell/Preloader.h"
#include "shell/ScreenContext.h"
#include "shell/ScreenState.h"
#include "shell/ScreenTable.h"
#include "shell/Settings.h"
#include "shell/StartUp.h"

namespace gira {

struct ShellPlatform {
    DebugLog& log;
    Browser& browser;
    BannerAds& banner;
    AssetFiles& assets;
    Random& random;
    KeyValueRecord& record;
    HttpClient& http;
};

class GameShell final : public ScreenContext {
  public:
    GameShell(Scheduler& scheduler, ShellPlatform platform, const Settings& settings);
    ~GameShell() override;
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // Enters frame 1 and starts the display ticks at the scheduler's current time. Every frame
    // must have its screen by then (std::logic_error names those that have none).
    void start();

    // --- Events (each one handled to its end) -------------------------------------------------
    // The event's time is on the scheduler's clock: while it is handled, inputMoment() says it
    // (a tap it makes is judged at that moment, which may lie before the scheduler's present).
    void pointer(const PointerEvent& event);
    std::optional<TimeUs> inputMoment() const { return inputMoment_; }
    void key(HardwareKey key);  // handleKeyDown
    void text(const TextEvent& event);
    // A tap on a named control of the current screen (the script's `tap`): false when there is
    // no such button or it is not shown.
    bool tap(std::string_view path);

    // --- State ------------------------------------------------------------------------------
    bool closed() const { return closed_; }
    int frame() const { return main_.currentFrame(); }
    std::string_view screenId() const override;
    Clip& screen() override { return *screen_; }
    const Clip& screen() const { return *screen_; }
    std::uint64_t screenGeneration() const override { return generation_; }
    const ScreenTable& screens() const { return screens_; }
    const DisplayTicker& ticker() const { return ticker_; }
    Preloader& preloader() { return preloader_; }
    const Settings& settings() const override { return player_.settings(); }
    PlayerSettings& playerSettings() override { return player_; }
    TextField* focusedField() const { return input_.focusedField(); }

    // --- Operations of the shell -----------------------------------------------------------
    const std::string& getIdioma() const override { return idioma_; }
    void changeIdioma(std::string idioma) override { idioma_ = std::move(idioma); }
    PlayerProfile& profile() override { return profile_; }
    const PlayerProfile& profile() const { return profile_; }
    const std::string& getUser() const { return profile_.getUser(); }
    int getModo() const { return profile_.getModo(); }
    ScreenState& shared() override { return shared_; }
    void gotoScreen(ScreenId screenId) override;
    // Lets the main sequence advance; the next frame's set-up stops it.
    void playOn() { main_.play(); }
    // Closes the app (nothing is saved on the way out).
    void close() { closed_ = true; }
    void cerrar();
    void addScreen(ScreenRow row) override;

    // --- Wiring for the app ------------------------------------------------------------------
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
    GameServerClient& server() override { return server_; }
    ServerReplies& replies() override { return replies_; }
    // The requests of a level's results (the account-only ones send nothing for a guest).
    void uploadLevel(std::string_view key);
    // The score report of one play, its replay with it (empty: none).
    void uploadScore(const std::string& user, int score, int fans, int cash, int modo,
                     std::string_view lvl, const std::string& replay);

    DebugLog& log() override { return platform_.log; }
    AssetFiles& assets() override { return platform_.assets; }
    Random& random() override { return platform_.random; }
    Browser& browser() override { return platform_.browser; }
    BannerAds& banner() { return platform_.banner; }
    Scheduler& scheduler() override { return scheduler_; }
    Timer* tiempo() override { return startUp_.tiempo(); }

  private:
    std::optional<TimeUs> inputMoment_;
    friend class StartUp;  // the start-up sets the language and binds the preload to the ticks
    void setIdioma(std::string idioma) { idioma_ = std::move(idioma); }
    HandlerSet& displayTickHandlers() { return displayTickHandlers_; }
    void displayTick();
    void enterFrame(int frame);
    void leaveScreen();
    void bindBack(Clip& root, ScreenId target);

    Scheduler& scheduler_;
    ShellPlatform platform_;
    PlayerSettings player_;
    GuestStore store_;
    PlayerProfile profile_;
    GameServerClient server_;
    ServerReplies replies_;
    Preloader preloader_;
    DisplayTicker ticker_;
    HandlerSet displayTickHandlers_;  // what is bound to the display tick (the preload test)
    ScreenTable screens_;
    Clip main_;                                   // the main sequence: one frame per screen
    std::unique_ptr<Clip> screen_;                // the current screen's display tree
    std::vector<std::unique_ptr<Clip>> retired_;  // screens left during the current event
    std::uint64_t generation_ = 0;
    InputRouter input_;
    StartUp startUp_;
    ScreenState shared_;
    std::string roomScreenId_;  // while a room's own screen is shown
    std::string idioma_;
    bool closed_ = false;
    bool enteredThisTick_ = false;
    TimeUs levelStart_ = 0;
};

}  // namespace gira
