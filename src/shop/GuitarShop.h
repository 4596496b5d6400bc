// The guitar shop's pages: each page shows the bought notice, the buy button or the
// not-enough-money text, and the buy button buys the page's guitar at its price.
#pragma once

namespace gira {

class GameShell;

// Registers the set-up of "item1".."item5" with the shell.
void installGuitarShop(GameShell& shell);

}  // namespace gira
