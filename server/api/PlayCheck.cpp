#include "api/PlayCheck.h"

#include <stdexcept>

#include "auth/Tokens.h"
#include "levels/BuiltInCharts.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"

namespace gira::server {

PlayCheck::PlayCheck() {
    auto all = builtInCharts();
    if (!all.ok()) throw std::runtime_error("built-in chart refused: " + all.error);
    charts_ = std::move(all.charts);
    plans_.reserve(kLevelCount);
    for (const LevelInfo& level : levelTable()) {
        plans_.emplace_back(level, charts_[static_cast<size_t>(level.number - 1)]);
    }
}

std::optional<CheckedPlay> PlayCheck::check(const LevelInfo& level, std::string_view text,
                                            int64_t score, int64_t fans, int64_t cash,
                                            std::string_view& why) const {
    auto replay = decodeReplay(text, charts_);
    if (!replay || replay->level != level.key) {
        why = kNotAReplay;
        return std::nullopt;
    }
    const auto figures = replayFigures(*replay, plans_[static_cast<size_t>(level.number - 1)]);
    if (!figures || figures->score != score || figures->fans != fans || figures->cash != cash) {
        why = kOtherFigures;
        return std::nullopt;
    }
    CheckedPlay out;
    out.guitar = replay->guitar;
    for (int n : replay->granted) out.granted |= uint32_t{1} << (n - 1);
    std::array<std::vector<int64_t>, kLaneCount> lanes;
    for (const auto& tap : replay->taps) {
        lanes[static_cast<size_t>(tap.lane)].push_back(static_cast<int64_t>(tap.at));
    }
    out.near = nearTaps(level.number - 1, std::move(lanes));
    // The taps alone, in their canonical text: the profile facts do not make a play new.
    Replay taps;
    taps.level = replay->level;
    taps.chartDigest = replay->chartDigest;
    taps.taps = std::move(replay->taps);
    out.tapsKey = tokenHash(encodeReplay(taps));
    return out;
}

std::chrono::microseconds playLength(const LevelInfo& level) {
    return std::chrono::microseconds(tickTime(resultsTick(level)));
}

}  // namespace gira::server
