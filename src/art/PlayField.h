// The play field's pieces: lane tracks, lane buttons, notes (a shape per lane, so lanes differ
// for colour-blind players too), targets, the fail bar, the star bar and the feedback bursts.
#pragma once

#include <optional>
#include <string_view>

#include "art/Palette.h"
#include "platform/Canvas.h"

namespace gira::art {

// "Verde" -> Lane::Verde ...; nothing for another word (the level tables' lane words).
std::optional<Lane> laneFromName(std::string_view name);

// Each lane's note shape, centred on (cx, cy) with radius r:
// Verde a circle, Roja a diamond, Rosa a triangle, Azul a star, Naranja a cross.
void noteShape(Canvas& c, Lane lane, float cx, float cy, float r, Color fill);
void noteShapeOutline(Canvas& c, Lane lane, float cx, float cy, float r, float thickness,
                      Color color);

void laneTrack(Canvas& c, Lane lane, const Box& track, double t);
void laneButton(Canvas& c, Lane lane, const Box& box, bool pressed, double t);
void note(Canvas& c, Lane lane, const Box& box);
void target(Canvas& c, Lane lane, const Box& box, double t);
void failBar(Canvas& c, const Box& box, double t);
// `scale` is the star-bar fraction: 1 fills the box, above 1 runs past its end, below 0 is drawn
// mirrored to the left of its origin. The scale marks 0, 0.5 and 1 are labelled under the bar.
void starBar(Canvas& c, const Box& box, float scale);
void scoreFigure(Canvas& c, const Box& box, std::string_view score, std::string_view language);

// A lane's own flash at progress p: "hit" (a burst at the target and a light up the lane), "miss"
// (the note breaking on the fail bar), "wrong" (a red pulse around the button).
void laneFlash(Canvas& c, Lane lane, const Box& box, std::string_view kind, float p);

enum class Burst { Good, Bad, Combo, Guitar, ComboNeg };
// A feedback burst at progress p (0 just started, 1 over).
void burst(Canvas& c, Burst kind, const Box& box, float p, std::string_view language);

}  // namespace gira::art
