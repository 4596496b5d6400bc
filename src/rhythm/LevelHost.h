// What a level stage asks of the shell that shows it. The shell implements it and hands it to
// every LevelStage it creates; the stage never outlives it.
#pragma once

#include <string>

namespace gira {

class LevelHost {
  public:
    virtual ~LevelHost() = default;
    // The current language, "ES" or "EN" (read at frame 2 for the song card).
    virtual std::string getIdioma() const = 0;
    // The results frame will add: getLogros, getItems, getUser, getModo, putLogro, putScore,
    // putFans, putCash, levelCompleted, uploadLevel, the score report and showing "tour".
};

}  // namespace gira
