// What both stores do the same way around their own SQL: reading a profile row back and running
// an account write at most once per request id.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "levels/TourRule.h"
#include "store/Store.h"

namespace gira::server {

// Whether level `level` (0..6) is open for an account with these stored level bits and fans,
// by the tour's own rule.
inline bool levelOpenFor(int level, int64_t levelBits, int64_t fans) {
    if (level < 0 || level >= kLevels) return false;
    std::array<bool, kLevels> completed{};
    for (size_t i = 0; i < completed.size(); ++i) completed[i] = (levelBits >> i) & 1;
    return levelOpen(levelTable()[static_cast<size_t>(level)], completed,
                     static_cast<double>(fans));
}

// What the account's state (its level bits, fans and achievements paid) says of a bounded play:
// Ok, Locked or Held.
inline Outcome boundedPlay(const Play& p, int64_t levelBits, int64_t fans, int64_t paid) {
    if (!levelOpenFor(p.level, levelBits, fans)) return Outcome::Locked;
    if ((static_cast<int64_t>(p.granted) & paid) != 0) return Outcome::Held;
    return Outcome::Ok;
}

// A profile from its stored columns in the order score, fans, cash, guitars, levels, logros;
// the last three are bit sets (bit i: flag i).
inline Profile profileFromColumns(const std::array<int64_t, 6>& columns) {
    Profile p;
    p.score = columns[0];
    p.fans = columns[1];
    p.cash = columns[2];
    auto unpack = [](int64_t bits, auto& flags) {
        for (size_t i = 0; i < flags.size(); ++i) flags[i] = (bits >> i) & 1;
    };
    unpack(columns[3], p.guitars);
    unpack(columns[4], p.levels);
    unpack(columns[5], p.logros);
    return p;
}

// Whether a play keeps its pace rule (Play) against the account's last accepted claimed end
// (< 0: none yet).
inline bool keepsPace(const Play& p, int64_t lastEnd) {
    return !p.pace || lastEnd < 0 || p.pace->endUs - p.pace->lengthUs >= lastEnd;
}

// Runs `body` (an account write of `player`, in its own transaction) at most once per request
// id. `ids` works the request_ids table on that transaction's connection:
//   void prune(int64_t player, int64_t before)   forgets the player's ids kept before `before`
//   bool claim(int64_t player, const std::string& rid, int64_t now)   false: kept before
//   int64_t outcome(int64_t player, const std::string& rid)           the kept outcome's value
//   void keep(int64_t player, const std::string& rid, Outcome o)
// A repeat gets the first outcome back and runs nothing; a call without an id just runs.
template <class Ids, class Body>
Outcome oncePerRequestId(Ids&& ids, const Caller& caller, int64_t player, Body&& body) {
    if (!caller.requestId) return body();
    const std::string& rid = *caller.requestId;
    ids.prune(player, caller.now - kRequestIdKeepSeconds);
    if (!ids.claim(player, rid, caller.now)) return storedOutcome(ids.outcome(player, rid));
    Outcome o = body();
    ids.keep(player, rid, o);
    return o;
}

}  // namespace gira::server
