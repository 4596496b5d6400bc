#include "account/Account.h"

#include "account/AccountScreens.h"
#include "account/Login.h"
#include "account/Registration.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"

namespace gira {

namespace {

// "loginSinReg": the guest's name, kept on the device, and on to the second menu.
void setUpGuestLogin(ScreenContext& shell, Clip& root) {
    showLanguage(root, "fondo", shell.getIdioma());
    PlayerProfile& profile = shell.profile();
    if (auto name = profile.cargarUsuario("guest")) setText(root, "tUser", *name);
    bindTap(root, "bPlayAsGuest", "playAsGuest", [&shell] {
        PlayerProfile& profile = shell.profile();
        profile.putUser(fieldText(shell.screen(), "tUser"));
        profile.setModo(PlayerProfile::kGuest);
        if (!profile.cargarUsuario("guest")) profile.guardarDatosGuest("guest");
        shell.gotoScreen(screen::kMenu2);
    });
}

}  // namespace

void installAccount(ScreenContext& shell) {
    shell.addScreen({.id = screen::kLoginSinReg,
                     .back = screen::kMenu1,
                     .what = "guest name entry",
                     .layout = layOutGuestLogin,
                     .setUp = [&shell](Clip& root) { setUpGuestLogin(shell, root); }});
    installLogin(shell);
    installRegistration(shell);
}

}  // namespace gira
