// The guitar shop's pages: each page shows the bought notice, the buy button or the
// not-enough-money text, and the buy button buys the page's guitar at its price.
#pragma once

namespace gira {

class ScreenContext;

// Adds the shop to the main sequence: the list ("menuItems"), its information page and the
// guitars' pages ("item1".."item5").
void installGuitarShop(ScreenContext& shell);

}  // namespace gira
