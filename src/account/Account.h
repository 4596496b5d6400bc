// The account room: the guest's name entry ("loginSinReg"), the login ("loginConReg") and the
// registration ("registro").
#pragma once

namespace gira {

class ScreenContext;

// Adds the three screens to the main sequence and fills the account's reply hooks.
void installAccount(ScreenContext& shell);

}  // namespace gira
