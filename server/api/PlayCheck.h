// What the server proves of a reported play: its replay, re-played by the game's own rhythm
// core on the charts this server was built with, gives exactly the reported figures (the pace
// rule, that a player reports plays no faster than they can be played, is the store's: Play).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "rhythm/Judge.h"
#include "store/NearTaps.h"

namespace gira::server {

struct CheckedPlay {
    std::string tapsKey;   // the same taps under any name or profile have the same key
    int guitar = 1;        // the guitar whose multiplier the play's results applied
    uint32_t granted = 0;  // the achievements its results granted: bit n - 1 for achievement n
    NearTaps near;         // its taps, for the near-copy check
};

// Why a replay was refused, for the log.
inline constexpr std::string_view kNotAReplay = "not-a-replay";
inline constexpr std::string_view kOtherFigures = "replay-gives-other-figures";

class PlayCheck {
  public:
    // Throws std::runtime_error when a built-in chart is refused (a broken build).
    PlayCheck();
    // Nothing when `text` is not a replay of `level`'s chart (`why` gets kNotAReplay) or
    // re-plays to other figures (kOtherFigures).
    std::optional<CheckedPlay> check(const LevelInfo& level, std::string_view text, int64_t score,
                                     int64_t fans, int64_t cash, std::string_view& why) const;

  private:
    std::array<NoteChart, kLevelCount> charts_;
    std::vector<LevelPlan> plans_;  // per level, in level order, over charts_
};

// How long a level's play lasts, from its stage's creation to its results.
std::chrono::microseconds playLength(const LevelInfo& level);

}  // namespace gira::server
