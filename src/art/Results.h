// The results frame of a level as a picture of the play: a dimmed stage with a header, the final
// star bar pouring into fans, the score / fans / cash figures, each lane's hits and misses in its
// colour and shape, and the result text on a board. `p` (0..1) is how far the pictures have come
// in since the results ran.
#pragma once

#include <optional>
#include <string_view>

#include "art/Palette.h"
#include "art/Type.h"
#include "platform/Canvas.h"

namespace gira::art {

// A lane row's caption: "hits misses wrongTaps launches".
struct LaneStatsFigures {
    int hits = 0, misses = 0, wrongTaps = 0, launches = 0;
};
std::optional<LaneStatsFigures> parseLaneStats(std::string_view caption);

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
// The result text: every line in its own row (empty lines keep theirs), the guitar line in gold,
// the achievements lit.
void resultText(Canvas& c, const Box& box, std::string_view text);

}  // namespace gira::art
