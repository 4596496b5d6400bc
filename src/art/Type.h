// The game's type scale and text helpers: titles and captions in the condensed display face,
// body text and figures in the sans, each with a soft shadow so it reads on any background.
#pragma once

#include <string>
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
// The largest size not above `size` at which one line fits `maxWidth` (never below `minShare`
// of it).
float fitSize(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth,
              float minShare = 0.6f);
// The longest part of one line of `utf8` that fits `maxWidth` at `size` together with an
// ellipsis: the start of the text or, with `keepEnd`, its end (text being typed). The text
// itself when it fits; cuts fall between characters.
std::string cutToFit(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth,
                     bool keepEnd = false);
// A line of text from outside (names, figures) made to fit `maxWidth`: smaller down to
// `minShare` of `size`, then cut with an ellipsis.
struct FittedLine {
    std::string text;
    float size;
};
FittedLine fitLine(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth,
                   float minShare = 0.6f);
// The largest size not above `size` at which `utf8`, wrapped to `box.w`, fits `box.h`.
float fitBlock(Canvas& c, std::string_view utf8, Font font, float size, const Box& box);

enum class FigureIcon { Fans, Cash, Score, Star, None };
// How a figure fits its field: every digit grouped by the language's rules while that fits at 0.6
// of the type size or more, else the shorter form; beside its icon, made smaller first.
struct FigureFit {
    std::string text;    // what is drawn
    float size = 0;      // drawn size
    float designed = 0;  // the field's type size
    float iconSize = 0;
};
// `startSize` (0: the type size) caps the size and `iconCap` (below 0: none) the icon's, so the
// figures of one card can share one size and one icon size (0: none of them wears its icon).
FigureFit fitFigure(Canvas& c, FigureIcon icon, std::string_view value, const Box& box,
                    std::string_view idioma, float startSize = 0, float iconCap = -1);
// A number as a hero: its icon on the left, the figure large beside it, an optional small label
// above. `cashSymbol` is "€" or "$"; `sizeCap` and `iconCap` as `startSize` and `iconCap` above.
void figure(Canvas& c, FigureIcon icon, std::string_view value, const Box& box,
            std::string_view idioma, std::string_view label = {},
            std::string_view cashSymbol = "\u20ac", float sizeCap = 0, float iconCap = -1);

}  // namespace gira::art
