// How early or late each hit was: a hit's error is the tap's judged moment minus the moment its
// note's centre meets the target line, in µs on the stage's clock (negative: early). The stage
// keeps them per lane in the order hit; misses and wrong taps add nothing.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "levels/LevelInfo.h"

namespace gira {

using HitErrors = std::array<std::vector<TimeUs>, kLaneCount>;

// A lane's timing in figures: how many hits, their mean error and its spread (the population
// standard deviation: how far the marks lie from their mean), both 0 without hits.
struct TimingFigures {
    int count = 0;
    double meanMs = 0;
    double spreadMs = 0;
};
TimingFigures timingFigures(std::span<const TimeUs> errors);

// The results' timing strip caption of a lane: "<count> <mean µs> <spread µs> <error µs>...",
// whole µs, the errors in the order hit ("0 0 0" for a lane without hits).
std::string timingCaption(std::span<const TimeUs> errors);

// The timing of a level's first `laneCount` lanes as JSON, for the headless dump:
// [{"lane":"Verde","count":N,"meanMs":M,"spreadMs":S,"errorsUs":[...]},...]; with `notes`, each
// entry also has "notes": the lane's notes that came into play (each hit or missed).
std::string timingJson(const HitErrors& errors, int laneCount,
                       const std::array<int, kLaneCount>* notes = nullptr);

}  // namespace gira
