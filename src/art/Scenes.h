// Full-stage pictures: the club backgrounds, the game's logo and the three splash pictures.
// `t` is the time in seconds, for slow light movement; the same t draws the same picture.
#pragma once

#include "platform/Canvas.h"

namespace gira::art {

// The default background: a club at night, warm lights from above, amps at the sides.
void backgroundClub(Canvas& c, double t);
// The play field's background: a darker stage under a lighting truss.
void backgroundStage(Canvas& c, double t);
// "GIRA" with a guitar pick and strings, fitted into `box`.
void logo(Canvas& c, const Box& box, double t);
void splashLogoOnStage(Canvas& c, double t);
void splashCrowd(Canvas& c, double t);
void splashGuitar(Canvas& c, double t);

}  // namespace gira::art
