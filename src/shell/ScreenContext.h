// What a room's screens may ask of the shell: the language, navigation and the current screen,
// the profile, the requests to the game server and their replies, timers, the values screens hand
// to each other, the few platform pieces a screen uses, and adding the room's screens. Rooms above
// the shell see the shell through this alone (as a level's stage sees it through LevelHost).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Control.h"
#include "engine/Scheduler.h"
#include "engine/Timer.h"
#include "net/GameServerClient.h"
#include "net/ServerReplies.h"
#include "platform/AssetFiles.h"
#include "platform/Browser.h"
#include "platform/DebugLog.h"
#include "platform/Random.h"
#include "profile/PlayerProfile.h"
#include "shell/PlayerSettings.h"
#include "shell/ScreenState.h"
#include "shell/ScreenTable.h"
#include "shell/Settings.h"

namespace gira {

class ScreenContext {
  public:
    virtual ~ScreenContext() = default;

    // --- Language ---------------------------------------------------------------------------
    virtual const std::string& getIdioma() const = 0;
    // The settings screen's choice of language, in force from the next screen entry.
    virtual void changeIdioma(std::string idioma) = 0;

    // --- Navigation and the current screen --------------------------------------------------
    // Going to a screen: jump to its label and stop there (runs its set-up).
    virtual void gotoScreen(ScreenId screenId) = 0;
    virtual std::string_view screenId() const = 0;
    virtual Clip& screen() = 0;
    // Bumped on every screen entry: lets callers notice that the screen was rebuilt.
    virtual std::uint64_t screenGeneration() const = 0;
    // A reply handler that runs only while the screen entry it is made on is still the current
    // one: replies outlive the screen that sent them, and one that comes after the player left
    // (or came back to a fresh entry) is dropped.
    GameServerClient::ReplyHandler forThisScreen(GameServerClient::ReplyHandler handler) const {
        return [this, sentFrom = screenGeneration(),
                handler = std::move(handler)](const form::Values& v) {
            if (screenGeneration() == sentFrom) handler(v);
        };
    }
    // The values screens hand to each other.
    virtual ScreenState& shared() = 0;

    // --- The player, the game server and time -----------------------------------------------
    virtual PlayerProfile& profile() = 0;
    virtual GameServerClient& server() = 0;
    virtual ServerReplies& replies() = 0;
    virtual Scheduler& scheduler() = 0;
    // The shared timer `tiempo` (null before the first splash).
    virtual Timer* tiempo() = 0;

    // --- Platform pieces ----------------------------------------------------------------------
    virtual const Settings& settings() const = 0;
    // The player's changes to the settings (written to the user's file, in force at once).
    virtual PlayerSettings& playerSettings() = 0;
    virtual Browser& browser() = 0;
    virtual AssetFiles& assets() = 0;
    virtual DebugLog& log() = 0;
    virtual Random& random() = 0;

    // --- The room's screens -------------------------------------------------------------------
    // Adds a screen's row to the main sequence (see ScreenTable::add).
    virtual void addScreen(ScreenRow row) = 0;
};

}  // namespace gira
