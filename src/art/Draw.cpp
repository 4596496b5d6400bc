#include "art/Draw.h"

#include <algorithm>
#include <cmath>

namespace gira::art {

namespace {
constexpr float kPi = 3.14159265358979f;

Color lerpY(float y, float y0, float y1, Color top, Color bottom) {
    if (y1 <= y0) return top;
    return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f));
}

void appendArc(std::vector<Pt>& out, float cx, float cy, float r, float a0, float a1, int segs) {
    for (int i = 0; i <= segs; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segs);
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}
}  // namespace

void Mesh::tri(Pt a, Color ca, Pt b, Color cb, Pt c, Color cc) {
    vertices_.push_back({a.x, a.y, ca});
    vertices_.push_back({b.x, b.y, cb});
    vertices_.push_back({c.x, c.y, cc});
}

void Mesh::quad(Pt a, Color ca, Pt b, Color cb, Pt c, Color cc, Pt d, Color cd) {
    tri(a, ca, b, cb, c, cc);
    tri(a, ca, c, cc, d, cd);
}

void Mesh::fan(Pt centre, Color centreColor, const std::vector<Pt>& outline, Color edgeColor) {
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        tri(outline[i], edgeColor, outline[(i + 1) % n], edgeColor, centre, centreColor);
    }
}

void Mesh::band(const std::vector<Pt>& inner, Color innerColor, const std::vector<Pt>& outer,
                Color outerColor) {
    const std::size_t n = std::min(inner.size(), outer.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        quad(inner[i], innerColor, outer[i], outerColor, outer[j], outerColor, inner[j],
             innerColor);
    }
}

void Mesh::draw(Canvas& canvas) {
    if (!vertices_.empty()) canvas.triangles(vertices_.data(), vertices_.size());
    vertices_.clear();
}

std::vector<Pt> roundRectOutline(const Box& b, float radius) {
    const float r = std::clamp(radius, 0.0f, std::min(b.w, b.h) / 2);
    const int segs = std::clamp(static_cast<int>(r / 2.5f), 2, 10);
    std::vector<Pt> out;
    out.reserve(4 * (segs + 1));
    appendArc(out, b.right() - r, b.y + r, r, -kPi / 2, 0, segs);
    appendArc(out, b.right() - r, b.bottom() - r, r, 0, kPi / 2, segs);
    appendArc(out, b.x + r, b.bottom() - r, r, kPi / 2, kPi, segs);
    appendArc(out, b.x + r, b.y + r, r, kPi, 1.5f * kPi, segs);
    return out;
}

std::vector<Pt> ellipseOutline(float cx, float cy, float rx, float ry, int segments) {
    if (segments <= 0) segments = std::clamp(static_cast<int>(std::max(rx, ry) * 0.9f), 12, 64);
    std::vector<Pt> out;
    out.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

std::vector<Pt> regularOutline(float cx, float cy, float r, int sides, float rotationDeg) {
    std::vector<Pt> out;
    const float rot = rotationDeg * kPi / 180;
    for (int i = 0; i < sides; ++i) {
        const float a = rot + 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

std::vector<Pt> starOutline(float cx, float cy, float rOuter, float rInner, int points,
                            float rotationDeg) {
    std::vector<Pt> out;
    const float rot = rotationDeg * kPi / 180;
    for (int i = 0; i < points * 2; ++i) {
        const float a = rot + kPi * static_cast<float>(i) / static_cast<float>(points);
        const float r = (i % 2 == 0) ? rOuter : rInner;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

std::vector<Pt> inflate(const std::vector<Pt>& outline, Pt c, float by) {
    std::vector<Pt> out;
    out.reserve(outline.size());
    for (const Pt& p : outline) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len < 1e-4f) {
            out.push_back(p);
        } else {
            out.push_back({p.x + dx / len * by, p.y + dy / len * by});
        }
    }
    return out;
}

void fillRect(Canvas& c, const Box& b, Color color) {
    gradientRect(c, b, color, color);
}

void gradientRect(Canvas& c, const Box& b, Color top, Color bottom) {
    Mesh m;
    m.quad({b.x, b.y}, top, {b.right(), b.y}, top, {b.right(), b.bottom()}, bottom,
           {b.x, b.bottom()}, bottom);
    m.draw(c);
}

void hGradientRect(Canvas& c, const Box& b, Color left, Color right) {
    Mesh m;
    m.quad({b.x, b.y}, left, {b.right(), b.y}, right, {b.right(), b.bottom()}, right,
           {b.x, b.bottom()}, left);
    m.draw(c);
}

void roundRect(Canvas& c, const Box& b, float radius, Color top, Color bottom) {
    const auto outline = roundRectOutline(b, radius);
    Mesh m;
    const Pt centre{b.x + b.w / 2, b.y + b.h / 2};
    const Color cc = lerpY(centre.y, b.y, b.bottom(), top, bottom);
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Pt& p = outline[i];
        const Pt& q = outline[(i + 1) % n];
        m.tri(centre, cc, p, lerpY(p.y, b.y, b.bottom(), top, bottom), q,
              lerpY(q.y, b.y, b.bottom(), top, bottom));
    }
    m.draw(c);
}

void roundRectLine(Canvas& c, const Box& b, float radius, float t, Color color) {
    const auto outer = roundRectOutline(b, radius);
    const auto inner = roundRectOutline(Box{b.x + t, b.y + t, b.w - 2 * t, b.h - 2 * t},
                                        std::max(0.0f, radius - t));
    Mesh m;
    if (inner.size() == outer.size()) {
        m.band(inner, color, outer, color);
    }
    m.draw(c);
}

void dropShadow(Canvas& c, const Box& b, float radius, float spread, float dy, float alpha) {
    const Box s = b.translated(0, dy);
    const auto inner = roundRectOutline(s, radius);
    const auto outer = roundRectOutline(
        Box{s.x - spread, s.y - spread, s.w + 2 * spread, s.h + 2 * spread}, radius + spread);
    const Color dark = withAlpha(pal::ink, alpha);
    Mesh m;
    m.fan({s.x + s.w / 2, s.y + s.h / 2}, dark, inner, dark);
    if (inner.size() == outer.size()) m.band(inner, dark, outer, withAlpha(pal::ink, 0));
    m.draw(c);
}

void circle(Canvas& c, float cx, float cy, float r, Color centre, Color edge) {
    ellipse(c, cx, cy, r, r, centre, edge);
}

void ellipse(Canvas& c, float cx, float cy, float rx, float ry, Color centre, Color edge) {
    Mesh m;
    m.fan({cx, cy}, centre, ellipseOutline(cx, cy, rx, ry), edge);
    m.draw(c);
}

void ring(Canvas& c, float cx, float cy, float r, float t, Color color) {
    const int segs = std::clamp(static_cast<int>(r * 0.9f), 16, 72);
    Mesh m;
    m.band(ellipseOutline(cx, cy, r - t / 2, r - t / 2, segs), color,
           ellipseOutline(cx, cy, r + t / 2, r + t / 2, segs), color);
    m.draw(c);
}

void glow(Canvas& c, float cx, float cy, float rx, float ry, Color color) {
    // Two bands give a falloff close to a soft gaussian instead of a cone.
    const int segs = std::clamp(static_cast<int>(std::max(rx, ry) * 0.5f), 16, 48);
    const auto mid = ellipseOutline(cx, cy, rx * 0.38f, ry * 0.38f, segs);
    const auto outer = ellipseOutline(cx, cy, rx, ry, segs);
    Mesh m;
    m.fan({cx, cy}, color, mid, withAlpha(color, color.a / 255.0f * 0.42f));
    m.band(mid, withAlpha(color, color.a / 255.0f * 0.42f), outer, withAlpha(color, 0));
    m.draw(c);
}

void halo(Canvas& c, const std::vector<Pt>& outline, Pt centre, float spread, Color color) {
    Mesh m;
    m.band(outline, color, inflate(outline, centre, spread), withAlpha(color, 0));
    m.draw(c);
}

void polygon(Canvas& c, const std::vector<Pt>& outline, Pt centre, Color color) {
    Mesh m;
    m.fan(centre, color, outline, color);
    m.draw(c);
}

void outlineLine(Canvas& c, const std::vector<Pt>& outline, Pt centre, float t, Color color) {
    Mesh m;
    m.band(inflate(outline, centre, -t / 2), color, inflate(outline, centre, t / 2), color);
    m.draw(c);
}

void star(Canvas& c, float cx, float cy, float r, Color color, float rotationDeg) {
    polygon(c, starOutline(cx, cy, r, r * 0.45f, 5, rotationDeg), {cx, cy}, color);
}

void line(Canvas& c, Pt a, Pt b, float width, Color color) {
    line(c, a, b, width, color, color);
}

void line(Canvas& c, Pt a, Pt b, float width, Color ca, Color cb) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-4f) return;
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    Mesh m;
    m.quad({a.x + nx, a.y + ny}, ca, {b.x + nx, b.y + ny}, cb, {b.x - nx, b.y - ny}, cb,
           {a.x - nx, a.y - ny}, ca);
    m.draw(c);
}

void lightBeam(Canvas& c, Pt from, Pt to, float nearWidth, float farWidth, Color color) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-4f) return;
    const float ux = -dy / len, uy = dx / len;
    const Color edge = withAlpha(color, 0);
    const Color far = withAlpha(color, color.a / 255.0f * 0.15f);
    const Pt n0{from.x + ux * nearWidth / 2, from.y + uy * nearWidth / 2};
    const Pt n1{from.x - ux * nearWidth / 2, from.y - uy * nearWidth / 2};
    const Pt f0{to.x + ux * farWidth / 2, to.y + uy * farWidth / 2};
    const Pt f1{to.x - ux * farWidth / 2, to.y - uy * farWidth / 2};
    // Bright core along the axis, soft to both sides.
    Mesh m;
    m.quad(from, color, n0, edge, f0, edge, to, far);
    m.quad(from, color, to, far, f1, edge, n1, edge);
    m.draw(c);
}

}  // namespace gira::art
