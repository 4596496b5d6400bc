// The results frame of a level as a picture of the play: a dimmed stage with a header, the final
// star bar pouring into fans, the score / fans / cash figures, each lane's hits and misses in its
// colour and shape, and the result text on a board. `p` (0..1) is how far the pictures have come
// in since the results ran.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art/Palette.h"
#include "art/Type.h"
#include "platform/Canvas.h"

namespace gira::art {

// A lane row's caption: "hits misses wrongTaps notes" (notes: the lane's notes that came into
// play, each hit or missed).
struct LaneStatsFigures {
    int hits = 0, misses = 0, wrongTaps = 0, notes = 0;
};
std::optional<LaneStatsFigures> parseLaneStats(std::string_view caption);

// A lane's timing caption: "<count> <mean µs> <spread µs> <error µs>..." (count errors).
struct LaneTimingFigures {
    int count = 0;
    long meanUs = 0, spreadUs = 0;
    std::vector<long> errorsUs;
};
std::optional<LaneTimingFigures> parseLaneTiming(std::string_view caption);

// Where a lane row's pieces go, left to right after the lane's note: the bar of hits, the timing
// strip and its figures, the hits figure and the wrong taps.
struct LaneRowParts {
    Box bar, strip, timingText, hits, wrong;
};
LaneRowParts laneRowParts(const Box& row);

// The strip spans this many ms either side of its centre line (a hit is never further off).
constexpr float kTimingWindowMs = 100;
// Where an error's mark stands on a strip: the centre line for 0, early to the left, late to the
// right, clamped to the strip's ends past the window.
float timingMarkX(const Box& strip, double errorMs);
// The mean and spread as the row shows them: "+12 ms ±18", "-3 ms ±0", "0 ms ±7".
std::string timingText(long meanUs, long spreadUs);

// `songCard` is the level's card text ("Level 1", "Group: ...", "Song: ...").
void resultsPanel(Canvas& c, const Box& stage, std::string_view songCard, float p, double t,
                  std::string_view language);
// `caption`: "<porcentaje in hundredths> <fans of the star bar>".
void resultsStarFans(Canvas& c, const Box& box, std::string_view caption, float p,
                     std::string_view language);
void resultsFigure(Canvas& c, FigureIcon icon, const Box& box, std::string_view value, float p,
                   std::string_view language);
void resultsLane(Canvas& c, Lane lane, const Box& box, std::string_view caption, float p,
                 std::string_view language);
// The lane's timing strip (its caption parseLaneTiming's), drawn in its part of the lane row
// `row`: a mark per hit around the centre line, the band of its spread, the mean, and the figures.
void resultsTiming(Canvas& c, Lane lane, const Box& row, std::string_view caption, float p,
                   std::string_view language);
// The result text: every line in its own row (empty lines keep theirs), the guitar line in gold,
// the achievements lit.
void resultText(Canvas& c, const Box& box, std::string_view text);

}  // namespace gira::art
