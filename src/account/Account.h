// The account screens: login ("loginConReg") and registration ("registro").
#pragma once

namespace gira {

class GameShell;

void installAccount(GameShell& shell);

}  // namespace gira
