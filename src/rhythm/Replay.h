// The replay of a play: every judged tap (its moment in µs since the stage's frame 1, on the
// clock the stage judged by, and its lane), the level, a digest of the chart it was played on,
// and what the results read of the player's profile (the guitar whose multiplier they applied,
// the achievements they granted). Its text form (docs/replays.md):
//
//   1.<level key>.<chart digest, 16 hex digits>.<guitar 1-5>.<achievements granted, or 0>.
//   <tap count>.<taps>.
//
// or, for a play with an input delay (its moments are the judged ones, the delay taken off; each
// tap reached the stage the delay later, and is replayed then):
//
//   2.<level key>.<digest>.<guitar>.<achievements>.<input delay, 1-500 ms>.<tap count>.<taps>.
//
// one line without the break (the last dot ends it), where each tap is its lane's letter (A green
// .. E orange) and its moment's distance from the previous tap's (the first from 0) in base 36,
// lower case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "platform/Value.h"
#include "rhythm/Judge.h"

namespace gira {

class LevelStage;

constexpr int kReplayVersion = 1;
constexpr int kDelayedReplayVersion = 2;
constexpr int kMaxInputDelayMs = 500;
// No replay's text is longer (so a score report with one fits the server's 8 KiB bodies); the
// busiest level's autoplay takes under 2 KiB.
constexpr std::size_t kMaxReplayChars = 7000;

struct Replay {
    std::string level;  // the LevelKey
    std::uint64_t chartDigest = 0;
    int guitar = 1;              // 1..5
    std::vector<int> granted;    // achievement numbers, in the order granted
    std::vector<TimedTap> taps;  // moments since the stage's creation, in the order judged
    int inputDelayMs = 0;        // 0..kMaxInputDelayMs
    friend bool operator==(const Replay&, const Replay&) = default;
};

// A digest of a chart's launches (FNV-1a over their frames and lanes).
std::uint64_t chartDigest(const NoteChart& chart);
// The guitar whose multiplier the results apply for these items (the best owned, 1 if none).
int multiplierGuitar(const Value::List& items);

// The tick at which a level's stage enters its results frame and runs its results, and the tick
// that starts its judgement. A judged tap's moment lies in [tickTime(judging), tickTime(results)).
std::int64_t resultsTick(const LevelInfo& level);
std::int64_t judgementStartTick();
// The most taps a replay of the level may hold: far more than a player taps, bounded.
std::size_t maxReplayTaps(const LevelInfo& level);

// The replay of a play on a stage: the taps it judged and, once its results have run, the
// achievements they granted.
Replay replayOf(const LevelStage& stage, const NoteChart& chart, const Value::List& items);

std::string encodeReplay(const Replay& replay);

// Reads a replay's text, checking it against the levels' charts (in level order): nothing when
// it is not one exactly (unknown version or level, another chart, a guitar or achievement that
// does not exist, taps out of order, a lane tapped twice at one moment, more taps than the level
// may hold, moments outside the level's judgement, lanes the level lacks, a count that does not
// match, trailing or missing text, a delay outside 1..kMaxInputDelayMs in a delayed replay, or
// text longer than kMaxReplayChars). A moment is within the judgement when its tap's arrival (the
// moment plus the delay) is. One pass over at most
// kMaxReplayChars characters.
std::optional<Replay> decodeReplay(std::string_view text,
                                   const std::array<NoteChart, kLevelCount>& charts);

}  // namespace gira
