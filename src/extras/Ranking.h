// The rankings: the choice ("menuRanking": a level's or the overall one, kept as `lev`) and the
// list ("ranking"): every entry asks the server for the chosen ranking, and `listado` writes the
// reply's names and scores into the five rows as the server sent them.
#pragma once

namespace gira {

class ScreenContext;

// Adds both screens to the main sequence and fills the ranking's reply hook.
void installRanking(ScreenContext& shell);

}  // namespace gira
