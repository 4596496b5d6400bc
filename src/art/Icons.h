// Small drawn icons: fans, coins, score note, star, guitar, guitar pick, arrows and marks. Each
// is drawn centred on (cx, cy) and fits in a square of side `size`.
#pragma once

#include <string_view>

#include "art/Palette.h"
#include "platform/Canvas.h"

namespace gira::art {

void iconFans(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconCoin(Canvas& c, float cx, float cy, float size, std::string_view symbol = "\u20ac");
void iconScore(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconStar(Canvas& c, float cx, float cy, float size, Color color = pal::gold);
void iconGuitar(Canvas& c, float cx, float cy, float size, Color body, float angleDeg = -35);
void iconPick(Canvas& c, float cx, float cy, float size, Color top, Color bottom);
void iconBack(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconClose(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconInfo(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconLock(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconPlay(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconClock(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
void iconCheck(Canvas& c, float cx, float cy, float size, Color color = pal::cream);
// By name ("fans", "cash", "score", "star", "guitar", "pick", "back", "close", "info", "lock",
// "play", "amp", "quiz", "tour", "shop", "clubs", "trophy", "ranking", "apps", "web", "bands",
// "credits", "clock", "check", "facebook", "twitter", "bio", "flag.es", "flag.en"); false when the
// name is unknown.
bool iconByName(Canvas& c, std::string_view name, float cx, float cy, float size);
// Whether iconByName knows the name.
bool isIconName(std::string_view name);

}  // namespace gira::art
