#include "account/Login.h"

#include <string>

#include "account/AccountScreens.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"

namespace gira {

namespace {

// A tap on `bPlay`: the fields go out as typed, untested; every tap sends one more validation.
void validateUser(ScreenContext& shell) {
    Clip& root = shell.screen();
    const std::string user = fieldText(root, "tUser");
    // A login's replies count only on the login screen entry that sent them: the player who
    // went back (and maybe chose to play as a guest) has moved on, and a late "OK" must not turn
    // that guest into the account, nor a late profile fill it.
    shell.server().validateUser(user, fieldText(root, "tPass"),
                                shell.forThisScreen([&shell, user](const form::Values& reply) {
                                    shell.replies().completeHandler(user, reply);
                                }));
}

// Validation "OK" for the name sent in that validation; the order is the game's.
void loginAccepted(ScreenContext& shell, const std::string& username) {
    if (auto* play = shell.screen().find("bPlay")) play->visible = false;
    PlayerProfile& profile = shell.profile();
    profile.putUser(username);
    // The profile load is account-only and the client reads the mode: set it first.
    profile.setModo(PlayerProfile::kAccount);
    shell.server().loadUserData(username, shell.forThisScreen([&shell](const form::Values& reply) {
        shell.replies().dataOnLoader(reply);
    }));
    // The only thing a login writes to the local record; the password is never kept.
    profile.guardarDatosGuest("username");
}

void loginRefused(ScreenContext& shell) {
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

void installLogin(ScreenContext& shell) {
    shell.addScreen({.id = screen::kLoginConReg,
                     .back = screen::kMenu1,
                     .what = "account login",
                     .layout = layOutLogin,
                     .setUp = [&shell](Clip& root) {
                         const std::string& idioma = shell.getIdioma();
                         setVisible(root, "bPlay", true);
                         showLanguage(root, "fondo", idioma);
                         pairButtons(root, "bRegistro", idioma, "gotoRegistro",
                                     [&shell] { shell.gotoScreen(screen::kRegistro); });
                         if (auto* pass = root.findAs<TextField>("tPass")) pass->masked = true;
                         if (auto name = shell.profile().cargarUsuario("username")) {
                             setText(root, "tUser", *name);
                         }
                         bindTap(root, "bPlay", "validateUser", [&shell] { validateUser(shell); });
                     }});
    ServerHooks& hooks = shell.replies().hooks();
    hooks.onLoginAccepted = [&shell](const std::string& name) { loginAccepted(shell, name); };
    hooks.onLoginRefused = [&shell] { loginRefused(shell); };
    // dataOnLoader has set the figures and the 24 flags; the login ends on the second menu.
    hooks.onProfileLoaded = [&shell] { shell.gotoScreen(screen::kMenu2); };
}

}  // namespace gira
