/*
 * Captures a play from its stage, writes it as dotted text and reads such text back. The encoder
 * trusts its input, while the decoder takes the fields in the same order and gives up at the first
 * one that breaks a rule, so a caller gets a whole replay or nothing. Both sides compute the chart
 * digest with the same function, which ties a text to the chart it was played on. The tick
 * functions give the decoder the window a tap's arrival must fall in; the level read early on
 * selects the chart, lane count, tap limit and window used later.
 */
#include "rhythm/Replay.h"

#include <charconv>

#include "levels/Rewards.h"
#include "platform/Flags.h"
#include "rhythm/LevelStage.h"

namespace gira {

namespace {

constexpr char kDot = '.';
constexpr int kMomentDigits = 7;  // base 36: up to 78 billion µs between two taps

char laneLetter(Lane lane) {
    return static_cast<char>('A' + static_cast<int>(lane));
}

// Digits come out lowest first, so they are buffered and then appended in reverse. The do-while
// makes zero write "0" rather than nothing, which the decoder needs. A 64-bit number takes at most
// 13 digits, within the 16. Example: 100000 gives "255s".
void appendBase36(std::string& out, std::uint64_t n) {
    char digits[16];
    int len = 0;
    do {
        const auto d = static_cast<int>(n % 36);
        digits[len++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        n /= 36;
    } while (n != 0);
    while (len > 0) out += digits[--len];
}

// Upper case gives -1, which lets a lane letter end the digits of the tap before it.
int base36Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

// Reads up to the next dot (which it consumes); nothing when there is none.
std::optional<std::string_view> nextField(std::string_view& rest) {
    const auto dot = rest.find(kDot);
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view field = rest.substr(0, dot);
    rest.remove_prefix(dot + 1);
    return field;
}

// A decimal number of 1..`maxDigits` digits with no sign or leading zero (but "0").
std::optional<std::uint64_t> decimal(std::string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Refuses digits followed by something else, such as "1x", where from_chars succeeds but stops
    // early.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace

std::uint64_t chartDigest(const NoteChart& chart) {
    std::uint64_t h = 14695981039346656037ull;
    // Mixes the low 32 bits byte by byte, lowest first, by shifts, so the digest does not depend
    // on the machine's byte order. Launch order matters to it.
    const auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (const Launch& l : chart) {
        mix(static_cast<std::uint64_t>(l.frame));
        mix(static_cast<std::uint64_t>(l.lane));
    }
    return h;
}

int multiplierGuitar(const Value::List& items) {
    // Searched from the top, so the highest set flag wins: with 2 and 4 set the result is 4.
    for (int k = 5; k >= 2; --k) {
        if (flagSetAt(items, k)) return k;
    }
    return 1;
}

// With jump frame 1000 and results frame 1010, frames 1000 and 1001 are both entered at tick 999,
// and nine more ticks give 1008.
std::int64_t resultsTick(const LevelInfo& level) {
    // Frames run one a tick up to the jump, which enters "fin" (the frame after it) in the same
    // tick; the results frame follows after the frames between.
    return tickOfFrame(level.jumpFrame) + (level.resultsFrame - (level.jumpFrame + 1));
}

std::int64_t judgementStartTick() {
    return tickOfFrame(kJudgementStartFrame);
}

std::size_t maxReplayTaps(const LevelInfo& level) {
    return 4 * static_cast<std::size_t>(level.totalLaunches) + 200;
}

Replay replayOf(const LevelStage& stage, const NoteChart& chart, const Value::List& items) {
    Replay r;
    r.level = std::string(stage.level().key);
    r.chartDigest = chartDigest(chart);
    r.guitar = multiplierGuitar(items);
    // Before the results have run the list stays empty, which is encoded as "0".
    if (stage.results()) r.granted = stage.results()->granted;
    r.taps = stage.judgedTaps();
    // Whole milliseconds only; a finer part of the delay is dropped.
    r.inputDelayMs = static_cast<int>(stage.inputDelay() / kMicrosPerMilli);
    return r;
}

std::string encodeReplay(const Replay& replay) {
    std::string out =
        std::to_string(replay.inputDelayMs == 0 ? kReplayVersion : kDelayedReplayVersion);
    out += kDot;
    out += replay.level;
    out += kDot;
    static constexpr char kHex[] = "0123456789abcdef";
    // Highest digit first with leading zeros kept, since the decoder requires exactly 16.
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(replay.chartDigest >> shift) & 0xf];
    out += kDot;
    out += std::to_string(replay.guitar);
    out += kDot;
    if (replay.granted.empty()) out += '0';
    // The numbers are joined without a separator and read back one character each, so each must be
    // a single digit.
    for (int n : replay.granted) out += std::to_string(n);
    out += kDot;
    if (replay.inputDelayMs != 0) {
        out += std::to_string(replay.inputDelayMs);
        out += kDot;
    }
    out += std::to_string(replay.taps.size());
    out += kDot;
    TimeUs last = 0;
    for (const TimedTap& t : replay.taps) {
        out += laneLetter(t.lane);
        // Moments must not decrease, or the unsigned cast would wrap to a huge distance. Taps on
        // lanes A, B, C at 100, 136 and 136 µs become "A2sB10C0".
        appendBase36(out, static_cast<std::uint64_t>(t.at - last));
        last = t.at;
    }
    out += kDot;  // the end: a cut text lacks it, however its last tap was cut
    return out;
}

std::optional<Replay> decodeReplay(std::string_view text,
                                   const std::array<NoteChart, kLevelCount>& charts) {
    // Checked first, so the length bounds all the work below.
    if (text.size() > kMaxReplayChars) return std::nullopt;
    std::string_view rest = text;
    const auto version = nextField(rest);
    const bool delayed = version && *version == std::to_string(kDelayedReplayVersion);
    if (!version || (*version != std::to_string(kReplayVersion) && !delayed)) return std::nullopt;
    const auto key = nextField(rest);
    const LevelInfo* level = key ? levelByKey(*key) : nullptr;
    if (level == nullptr) return std::nullopt;
    Replay r;
    r.level = std::string(*key);

    const auto digest = nextField(rest);
    if (!digest || digest->size() != 16) return std::nullopt;
    for (char c : *digest) {
        const int d = base36Digit(c);
        if (d < 0 || d > 15) return std::nullopt;
        r.chartDigest = (r.chartDigest << 4) | static_cast<std::uint64_t>(d);
    }
    // Level numbers start at 1, the chart array at 0.
    if (r.chartDigest != chartDigest(charts[static_cast<std::size_t>(level->number - 1)])) {
        return std::nullopt;
    }

    const auto guitar = nextField(rest);
    const auto g = guitar ? decimal(*guitar, 1) : std::nullopt;
    if (!g || *g < 1 || *g > guitarTable().size()) return std::nullopt;
    r.guitar = static_cast<int>(*g);

    const auto granted = nextField(rest);
    if (!granted || granted->empty() || granted->size() > achievementTable().size()) {
        return std::nullopt;
    }
    if (*granted != "0") {
        unsigned seen = 0;
        for (char c : *granted) {
            const int n = c - '0';
            // The range test comes before the shift, so the shift amount is always valid. "13"
            // passes; "131" fails on the repeated 1.
            if (n < 1 || n > static_cast<int>(achievementTable().size()) || (seen >> n) & 1u) {
                return std::nullopt;
            }
            seen |= 1u << n;
            r.granted.push_back(n);
        }
    }

    if (delayed) {
        const auto delay = nextField(rest);
        const auto ms = delay ? decimal(*delay, 3) : std::nullopt;
        if (!ms || *ms < 1 || *ms > kMaxInputDelayMs) return std::nullopt;
        r.inputDelayMs = static_cast<int>(*ms);
    }

    const auto count = nextField(rest);
    const auto n = count ? decimal(*count, 6) : std::nullopt;
    // Checked before the reserve below, so a text cannot demand an arbitrarily large allocation.
    if (!n || *n > maxReplayTaps(*level)) return std::nullopt;
    r.taps.reserve(*n);

    const auto tapsField = nextField(rest);
    // The dot that closes the taps must be the last character of the text.
    if (!tapsField || !rest.empty()) return std::nullopt;
    rest = *tapsField;
    // Recorded moments have the delay taken off, so the window shifts with them: a 100 ms delay
    // moves both ends 100 ms earlier.
    const TimeUs first = tickTime(judgementStartTick()) - millis(r.inputDelayMs);
    const TimeUs end = tickTime(resultsTick(*level)) - millis(r.inputDelayMs);
    TimeUs at = 0;
    unsigned lanesAtMoment = 0;  // the lanes tapped at moment `at`
    std::size_t i = 0;
    while (i < rest.size()) {
        const int lane = rest[i] - 'A';
        if (lane < 0 || lane >= level->lanes) return std::nullopt;
        ++i;
        std::uint64_t delta = 0;
        const std::size_t digitsFrom = i;
        while (i < rest.size() && base36Digit(rest[i]) >= 0) {
            // Stopping at the eighth digit keeps the distance far from overflowing.
            if (i - digitsFrom == kMomentDigits) return std::nullopt;
            delta = delta * 36 + static_cast<std::uint64_t>(base36Digit(rest[i]));
            ++i;
        }
        if (i == digitsFrom) return std::nullopt;
        // A nonzero distance starts a new moment, so the lane set is cleared; at distance 0 it is
        // kept, and a second tap on the same lane is refused below.
        if (delta != 0) lanesAtMoment = 0;
        at += static_cast<TimeUs>(delta);
        if (at < first || at >= end) return std::nullopt;
        if ((lanesAtMoment >> lane) & 1u) return std::nullopt;
        lanesAtMoment |= 1u << lane;
        // Refuses a surplus tap before storing it; the check after the loop catches too few.
        if (r.taps.size() == *n) return std::nullopt;
        r.taps.push_back({at, static_cast<Lane>(lane)});
    }
    if (r.taps.size() != *n) return std::nullopt;
    return r;
}

}  // namespace gira
