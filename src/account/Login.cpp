#include "account/Login.h"

#include <cstdint>
#include <string>

#include "shell/GameShell.h"

namespace gira {

namespace {

constexpr const char* kScreen = "loginConReg";

std::string fieldText(Control& root, const char* path) {
    auto* field = root.findAs<TextField>(path);
    return field != nullptr ? field->text : std::string();
}

bool onLoginScreen(const GameShell& shell) {
    return shell.screenId() == kScreen;
}

// A login's replies count only while the login screen that sent them is still shown. The
// player who went back (and maybe chose to play as a guest) has moved on: a late "OK" must not
// turn that guest into the account, nor a late profile fill it.
bool stillOnScreen(const GameShell& shell, std::uint64_t generation) {
    return onLoginScreen(shell) && shell.screenGeneration() == generation;
}

// A tap on `bPlay`: the fields go out as typed, untested; every tap sends one more validation.
void validateUser(GameShell& shell) {
    Clip& root = shell.screen();
    const std::string user = fieldText(root, "tUser");
    const std::uint64_t generation = shell.screenGeneration();
    shell.server().validateUser(user, fieldText(root, "tPass"),
                                [&shell, user, generation](const form::Values& reply) {
                                    if (!stillOnScreen(shell, generation)) return;
                                    shell.replies().completeHandler(user, reply);
                                });
}

// Validation "OK" for the name sent in that validation; the order is the game's.
void loginAccepted(GameShell& shell, const std::string& username) {
    if (!onLoginScreen(shell)) return;  // the validation's reply is checked before it gets here
    if (auto* play = shell.screen().find("bPlay")) play->visible = false;
    PlayerProfile& profile = shell.profile();
    profile.putUser(username);
    // The profile load is account-only and the client reads the mode: set it first.
    profile.setModo(PlayerProfile::kAccount);
    const std::uint64_t generation = shell.screenGeneration();
    shell.server().loadUserData(username, [&shell, generation](const form::Values& reply) {
        if (!stillOnScreen(shell, generation)) return;
        shell.replies().dataOnLoader(reply);
    });
    // The only thing a login writes to the local record; the password is never kept.
    profile.guardarDatosGuest("username");
}

void loginRefused(GameShell& shell) {
    if (!onLoginScreen(shell)) return;
    auto* info = shell.screen().findAs<TextField>("tInfoUser");
    if (info == nullptr) return;
    const std::string& idioma = shell.getIdioma();
    if (idioma == "ES") {
        info->text = "Usuario o contraseña incorrectos";
    } else if (idioma == "EN") {
        info->text = "Wrong username or password";
    }
}

}  // namespace

void installLogin(GameShell& shell) {
    // The shell's own set-up shows the buttons, masks tPass, fills tUser from the record and
    // binds the registration and back buttons.
    shell.addSetup(kScreen, [&shell](Clip& root) {
        bindTap(root, "bPlay", "validateUser", [&shell] { validateUser(shell); });
    });
    ServerHooks& hooks = shell.replies().hooks();
    hooks.onLoginAccepted = [&shell](const std::string& name) { loginAccepted(shell, name); };
    hooks.onLoginRefused = [&shell] { loginRefused(shell); };
    // dataOnLoader has set the figures and the 24 flags; the login ends on the second menu.
    hooks.onProfileLoaded = [&shell] { shell.gotoScreen("menu2"); };
}

}  // namespace gira
