// Re-plays a replay on its level's stage with no shell and no platform: the figures the results
// of that play pay. The game, the server and the tests all judge a replay with this one function.
#pragma once

#include <optional>

#include "levels/NoteChart.h"
#include "rhythm/HitTiming.h"
#include "rhythm/Judge.h"
#include "rhythm/LevelHost.h"
#include "rhythm/Replay.h"

namespace gira {

// A level host whose profile is what the replay says the results found (its guitar owned, its
// achievements still to earn); it keeps nothing and sends nothing.
class ReplayProfileHost : public QuietLevelHost {
  public:
    explicit ReplayProfileHost(Replay replay) : replay_(std::move(replay)) {}
    Value::List getLogros() const override;
    Value::List getItems() const override;

  private:
    Replay replay_;
};

struct PlayFigures {
    int score = 0;  // after the guitar multiplier
    int fans = 0;
    int cash = 0;
    friend bool operator==(const PlayFigures&, const PlayFigures&) = default;
};

// The figures of the replayed play, with the replay's guitar owned and its achievements still to
// earn. Nothing when the replay is not of that chart's level, or when its results would not grant
// exactly the achievements the replay names (a flawless play's award claimed for a play with
// misses, say). With `errors`, also each hit's timing error of the replayed play.
std::optional<PlayFigures> replayFigures(const Replay& replay, const NoteChart& chart,
                                         HitErrors* errors = nullptr);
// The same with the level's plan worked out already (the server keeps one per level).
std::optional<PlayFigures> replayFigures(const Replay& replay, const LevelPlan& plan,
                                         HitErrors* errors = nullptr);
// What the replay says the results read of the player: its guitar, its achievements unheld.
PlayerFacts replayFacts(const Replay& replay);

}  // namespace gira
