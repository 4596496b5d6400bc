// The drawing surface the art layer paints on, in stage coordinates (480x800). One geometric
// primitive (coloured triangles) and text; every shape of the game is built from these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Box.h"

namespace gira {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Vertex {
    float x, y;
    Color color;
};

enum class Font { Display, Body, BodyBold };
enum class TextAlign { Left, Center, Right };

class Canvas {
  public:
    virtual ~Canvas() = default;
    // A list of triangles: every three vertices make one.
    virtual void triangles(const Vertex* vertices, std::size_t count) = 0;
    // Text laid out in `box`: lines break at character 13 and line feeds, and long lines wrap
    // at spaces; `vAlign` 0 puts the block at the top of the box, 0.5 in the middle, 1 at the
    // bottom.
    virtual void text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
                      TextAlign align = TextAlign::Center, float vAlign = 0.5f) = 0;
    // Width of one line of text in stage pixels.
    virtual float textWidth(std::string_view utf8, Font font, float sizePx) = 0;
    // Height of one laid-out line (what `text` advances by) in stage pixels.
    virtual float lineHeight(Font font, float sizePx) {
        (void)font;
        return sizePx * 1.2f;
    }
    // Told by the text helpers before they draw `utf8` at `drawnPx`, having asked for
    // `designedPx` (a text made smaller to fit). Layout probes keep it; drawing ignores it.
    virtual void noteFitted(std::string_view utf8, float designedPx, float drawnPx) {
        (void)utf8, (void)designedPx, (void)drawnPx;
    }
    // Restricts drawing to a box until the matching pop.
    virtual void pushClip(const Box& box) = 0;
    virtual void popClip() = 0;
};

}  // namespace gira
