// The game's type scale and text helpers: titles and captions in the condensed display face,
// body text and figures in the sans, each with a soft shadow so it reads on any background.
#pragma once

#include <string_view>

#include "art/Palette.h"
#include "platform/Canvas.h"

namespace gira::art {

namespace type {
constexpr float title = 50;
constexpr float heading = 34;
constexpr float caption = 30;
constexpr float captionSmall = 24;
constexpr float body = 19;
constexpr float bodySmall = 16;
constexpr float figure = 38;
constexpr float figureHero = 58;
}  // namespace type

// Text with a one-pixel-down shadow.
void shadowedText(Canvas& c, std::string_view utf8, Font font, float size, Color color,
                  const Box& box, TextAlign align = TextAlign::Center, float vAlign = 0.5f);
void titleText(Canvas& c, std::string_view utf8, const Box& box, float size = type::title);
void captionText(Canvas& c, std::string_view utf8, const Box& box, float size = type::caption,
                 Color color = pal::cream);
void bodyText(Canvas& c, std::string_view utf8, const Box& box, float size = type::body,
              TextAlign align = TextAlign::Left, float vAlign = 0.0f);
// The largest size not above `size` at which one line fits `maxWidth` (never below 60%).
float fitSize(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth);

enum class FigureIcon { Fans, Cash, Score, Star, None };
// A number as a hero: its icon on the left, the figure large beside it, an optional small label
// above. `cashSymbol` is "€" or "$".
void figure(Canvas& c, FigureIcon icon, std::string_view value, const Box& box,
            std::string_view label = {}, std::string_view cashSymbol = "\u20ac");

}  // namespace gira::art
