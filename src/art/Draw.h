// Vector drawing helpers on a Canvas: every shape of the game's art is built from these.
// Coordinates are stage pixels; colours may differ per vertex for gradients and glows.
#pragma once

#include <cstddef>
#include <vector>

#include "art/Palette.h"
#include "platform/Canvas.h"

namespace gira::art {

struct Pt {
    float x, y;
};

// Collects triangles and sends them in one call.
class Mesh {
  public:
    void tri(Pt a, Color ca, Pt b, Color cb, Pt c, Color cc);
    void tri(Pt a, Pt b, Pt c, Color col) { tri(a, col, b, col, c, col); }
    void quad(Pt a, Color ca, Pt b, Color cb, Pt c, Color cc, Pt d, Color cd);
    // A convex (or star-shaped around `centre`) outline filled as a fan.
    void fan(Pt centre, Color centreColor, const std::vector<Pt>& outline, Color edgeColor);
    // A band between two outlines of the same length (closed).
    void band(const std::vector<Pt>& inner, Color innerColor, const std::vector<Pt>& outer,
              Color outerColor);
    void draw(Canvas& canvas);
    bool empty() const { return vertices_.empty(); }

  private:
    std::vector<Vertex> vertices_;
};

// Outline points.
std::vector<Pt> roundRectOutline(const Box& box, float radius);
std::vector<Pt> ellipseOutline(float cx, float cy, float rx, float ry, int segments = 0);
std::vector<Pt> regularOutline(float cx, float cy, float r, int sides, float rotationDeg);
std::vector<Pt> starOutline(float cx, float cy, float rOuter, float rInner, int points,
                            float rotationDeg);
// The outline pushed outwards from its centre by `by` pixels (approximately, for convex shapes).
std::vector<Pt> inflate(const std::vector<Pt>& outline, Pt centre, float by);

void fillRect(Canvas& c, const Box& box, Color color);
void gradientRect(Canvas& c, const Box& box, Color top, Color bottom);
void hGradientRect(Canvas& c, const Box& box, Color left, Color right);
// A rounded rectangle with a vertical gradient.
void roundRect(Canvas& c, const Box& box, float radius, Color top, Color bottom);
void roundRectLine(Canvas& c, const Box& box, float radius, float thickness, Color color);
// A soft shadow under a rounded rectangle (offset down by `dy`, fading over `spread`).
void dropShadow(Canvas& c, const Box& box, float radius, float spread, float dy, float alpha);
void circle(Canvas& c, float cx, float cy, float r, Color centre, Color edge);
void ellipse(Canvas& c, float cx, float cy, float rx, float ry, Color centre, Color edge);
void ring(Canvas& c, float cx, float cy, float r, float thickness, Color color);
// A light that fades to nothing at radius r (brightest at the centre).
void glow(Canvas& c, float cx, float cy, float rx, float ry, Color color);
// A soft halo hugging an outline (fades out over `spread`).
void halo(Canvas& c, const std::vector<Pt>& outline, Pt centre, float spread, Color color);
void polygon(Canvas& c, const std::vector<Pt>& outline, Pt centre, Color color);
void outlineLine(Canvas& c, const std::vector<Pt>& outline, Pt centre, float thickness,
                 Color color);
void star(Canvas& c, float cx, float cy, float r, Color color, float rotationDeg = -90);
void line(Canvas& c, Pt a, Pt b, float width, Color color);
void line(Canvas& c, Pt a, Pt b, float width, Color ca, Color cb);
// A cone of light from a point (narrow end) to a wide far end, fading along its length.
void lightBeam(Canvas& c, Pt from, Pt to, float nearWidth, float farWidth, Color color);

}  // namespace gira::art
