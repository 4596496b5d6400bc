// The account login screen ("loginConReg"): `validateUser` on the login button, and what the
// validation and profile replies do (account mode, the profile load, the record's "username",
// the wrong-login message, the second menu).
#pragma once

namespace gira {

class ScreenContext;

// Adds the login screen ("loginConReg": `bPlay` validates on every entry) and fills the login
// reply hooks.
void installLogin(ScreenContext& shell);

}  // namespace gira
