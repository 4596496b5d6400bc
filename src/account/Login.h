// The account login screen ("loginConReg"): `validateUser` on the login button, and what the
// validation and profile replies do (account mode, the profile load, the record's "username",
// the wrong-login message, the second menu).
#pragma once

namespace gira {

class GameShell;

// Binds `bPlay` on every entry of "loginConReg" and fills the shell's login reply hooks.
void installLogin(GameShell& shell);

}  // namespace gira
