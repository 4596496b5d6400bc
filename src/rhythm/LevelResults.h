// What a finished play pays: the star bar turned into fans, the level's fee, the achievements
// earned, the best guitar's score multiplier, the result text, and the hand-over to the profile
// and the server in their fixed order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace gira {

struct LevelInfo;
struct LevelResult;

// The score report of one play, as one value: its figures and, when the game proves its plays,
// the replay that re-plays to them (empty otherwise). It travels whole from the results to the
// request.
struct PlayReport {
    std::string username;
    int score = 0;  // after the guitar multiplier
    int fans = 0;
    int cash = 0;
    int modo = 1;
    std::string lvl;
    std::string replay;
    friend bool operator==(const PlayReport&, const PlayReport&) = default;
};

// The judgement's final values that the results read.
struct PlayOutcome {
    int puntuacion = 0;
    double porcentaje = 0.5;
    int cuentaFallos = 0;
};

// What the results ask of the shell, in the order they are called.
class ResultsHost {
  public:
    virtual ~ResultsHost() = default;
    virtual std::string getIdioma() const = 0;
    virtual Value::List getLogros() const = 0;
    virtual Value::List getItems() const = 0;
    virtual std::string getUser() const = 0;
    virtual int getModo() const = 0;
    virtual void putLogro(int n) = 0;
    virtual void putScore(int n) = 0;
    virtual void putFans(int n) = 0;
    virtual void putCash(int n) = 0;
    virtual void levelCompleted(std::string_view key) = 0;
    virtual void uploadLevel(std::string_view key) = 0;
    // Runs the results' hand-over to the profile as one player action: the player's record
    // holds all of it or none of it.
    virtual void asOneAction(const std::function<void()>& steps) { steps(); }
    // The results are settled (what the play earns is known) and the reports follow.
    virtual void resultsSettled(const LevelResult& /*result*/) {}
    // The score report: this play's gains and its replay.
    virtual void uploadScore(const PlayReport& report) = 0;
};

struct LevelResult {
    int score = 0;  // after the guitar multiplier
    int fans = 0;   // star-bar fans plus the achievements' fans
    int cash = 0;   // the level's fee
    std::string smsItem, smsLogro, smsLogro2, smsLogro3;
    std::vector<int> granted;  // achievements in the order granted
    std::string text;          // tResultado: lines joined by character 13
};

// Fans of the star bar: porcentaje x 100 rounded to the nearest whole number (halves upward),
// never below 0.
int starBarFans(double porcentaje);
// The score after the best owned guitar's multiplier (tested from guitar 5 down), and its line.
int multipliedScore(int score, const Value::List& items, std::string* line = nullptr);

// Runs the results of a play (steps 2 to 10; the caller stops the stage first and binds the
// return button after). `replayOf`, when given, makes the play's replay text once the results
// are settled (it reads what they granted); the score report carries it.
LevelResult runResults(const LevelInfo& level, const PlayOutcome& play, ResultsHost& host,
                       const std::function<std::string(const LevelResult&)>& replayOf = {});

}  // namespace gira
