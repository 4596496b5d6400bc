// What a level stage asks of the shell that shows it: the language (read at frame 2 for the song
// card), everything the results frame hands over (profile operations and requests, in their
// order), and the way back to the tour. The shell implements it; the stage never outlives it.
#pragma once

#include <optional>
#include <string>

#include "engine/Time.h"
#include "levels/Rewards.h"
#include "rhythm/LevelResults.h"

namespace gira {

class LevelHost : public ResultsHost {
  public:
    // The return button of the results frame.
    virtual void showTour() = 0;
    // The moment being handled, in µs since the level stage's creation, on the clock its ticks
    // run by. Notes glide between ticks on screen; a tap is judged where its note is drawn then.
    // Nothing: the moment of the stage's last tick.
    virtual std::optional<TimeUs> stageMoment() const { return std::nullopt; }
    // Whether the play's reports wait on this device because the server does not answer (the
    // results say so while it lasts).
    virtual bool playKept() const { return false; }
};

// A host that keeps nothing and sends nothing: for simulations and replays of a play, where
// only the judgement matters.
class QuietLevelHost : public LevelHost {
  public:
    explicit QuietLevelHost(std::string idioma = "EN") : idioma(std::move(idioma)) {}
    std::string getIdioma() const override { return idioma; }
    Value::List getLogros() const override { return Value::List(kAchievementCount, Value("1")); }
    Value::List getItems() const override {
        Value::List items(kGuitarCount, Value("0"));
        items[0] = Value("1");
        return items;
    }
    std::string getUser() const override { return {}; }
    int getModo() const override { return 1; }
    void putLogro(int) override {}
    void putScore(int) override {}
    void putFans(int) override {}
    void putCash(int) override {}
    void levelCompleted(std::string_view) override {}
    void uploadLevel(std::string_view) override {}
    void uploadScore(const PlayReport&) override {}
    void showTour() override { ++toursShown; }

    std::string idioma;
    int toursShown = 0;
};

}  // namespace gira
