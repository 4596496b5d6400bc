// The ranking screen ("ranking"): every entry asks the server for the chosen ranking (`lev`),
// and `listado` writes the reply's names and scores into the five rows as the server sent them.
#pragma once

namespace gira {

class GameShell;

void installRanking(GameShell& shell);

}  // namespace gira
