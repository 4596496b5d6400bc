#include "art/PlayField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/Type.h"

namespace gira::art {

namespace {
std::vector<Pt> laneOutline(LaneColour lane, float cx, float cy, float r) {
    switch (lane) {
        case LaneColour::Verde:
            return ellipseOutline(cx, cy, r, r, 28);
        case LaneColour::Roja:
            return regularOutline(cx, cy, r * 1.08f, 4, -90);
        case LaneColour::Rosa:
            return regularOutline(cx, cy + r * 0.18f, r * 1.12f, 3, -90);
        case LaneColour::Azul:
            return starOutline(cx, cy + r * 0.05f, r * 1.1f, r * 0.52f, 5, -90);
        case LaneColour::Naranja: {
            const float a = r * 0.36f, b = r;
            return {{cx + a, cy - b}, {cx + a, cy - a}, {cx + b, cy - a}, {cx + b, cy + a},
                    {cx + a, cy + a}, {cx + a, cy + b}, {cx - a, cy + b}, {cx - a, cy + a},
                    {cx - b, cy + a}, {cx - b, cy - a}, {cx - a, cy - a}, {cx - a, cy - b}};
        }
    }
    return {};
}

Pt laneCentre(LaneColour lane, float cx, float cy, float r) {
    if (lane == LaneColour::Rosa) return {cx, cy + r * 0.18f};
    return {cx, cy};
}

float easeOut(float p) {
    return 1 - (1 - p) * (1 - p);
}
}  // namespace

std::optional<LaneColour> laneFromName(std::string_view name) {
    if (name == "Verde") return LaneColour::Verde;
    if (name == "Roja") return LaneColour::Roja;
    if (name == "Rosa") return LaneColour::Rosa;
    if (name == "Azul") return LaneColour::Azul;
    if (name == "Naranja") return LaneColour::Naranja;
    return std::nullopt;
}

void noteShape(Canvas& c, LaneColour lane, float cx, float cy, float r, Color fill) {
    // The cross is not star-shaped around every point, but it is around its centre.
    polygon(c, laneOutline(lane, cx, cy, r), laneCentre(lane, cx, cy, r), fill);
}

void noteShapeOutline(Canvas& c, LaneColour lane, float cx, float cy, float r, float t, Color col) {
    outlineLine(c, laneOutline(lane, cx, cy, r), laneCentre(lane, cx, cy, r), t, col);
}

void laneTrack(Canvas& c, LaneColour lane, const Box& tr, double t) {
    const Color col = laneColor(lane);
    gradientRect(c, tr, withAlpha(col, 0.02f), withAlpha(col, 0.16f));
    fillRect(c, Box{tr.x, tr.y, 1.5f, tr.h}, withAlpha(col, 0.3f));
    fillRect(c, Box{tr.right() - 1.5f, tr.y, 1.5f, tr.h}, withAlpha(col, 0.3f));
    // Frets run down with the beat, so the field never looks frozen.
    const float step = 80;
    const float off = std::fmod(static_cast<float>(t) * 120.0f, step);
    for (float y = tr.y - step + off; y < tr.bottom(); y += step) {
        if (y < tr.y) continue;
        const float a = 0.06f + 0.14f * (y - tr.y) / std::max(1.0f, tr.h);
        fillRect(c, Box{tr.x + 2, y, tr.w - 4, 2}, withAlpha(pal::cream, a));
    }
}

void laneButton(Canvas& c, LaneColour lane, const Box& b, bool pressed, double t) {
    (void)t;
    const Color col = laneColor(lane);
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2 + (pressed ? 3 : 0);
    const float r = std::min(b.w, b.h) / 2 - 2;
    if (pressed) glow(c, cx, cy, r * 2.2f, r * 2.2f, withAlpha(col, 0.7f));
    circle(c, cx, cy + 5, r, pal::ink, pal::ink);
    circle(c, cx, cy, r, mix(col, pal::cream, pressed ? 0.35f : 0.1f), mix(col, pal::ink, 0.45f));
    ring(c, cx, cy, r - 1.5f, 3, withAlpha(pal::cream, pressed ? 0.95f : 0.55f));
    ellipse(c, cx, cy - r * 0.45f, r * 0.6f, r * 0.28f, withAlpha(pal::cream, 0.35f),
            withAlpha(pal::cream, 0));
    noteShape(c, lane, cx, cy, r * 0.42f, withAlpha(pal::ink, 0.55f));
}

void note(Canvas& c, LaneColour lane, const Box& b) {
    const Color col = laneColor(lane);
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const float r = std::min(b.w, b.h) / 2 * 0.86f;
    glow(c, cx, cy, r * 2.1f, r * 2.1f, withAlpha(col, 0.55f));
    noteShape(c, lane, cx, cy + 3, r, withAlpha(pal::ink, 0.7f));
    noteShape(c, lane, cx, cy, r, col);
    noteShape(c, lane, cx, cy - r * 0.08f, r * 0.62f, mix(col, pal::cream, 0.45f));
    noteShapeOutline(c, lane, cx, cy, r, 2.5f, withAlpha(pal::cream, 0.9f));
}

void target(Canvas& c, LaneColour lane, const Box& b, double t) {
    const Color col = laneColor(lane);
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const float r = std::min(b.w, b.h) / 2 * 0.86f;
    const float pulse = 0.7f + 0.3f * std::sin(static_cast<float>(t) * 6.0f);
    glow(c, cx, cy, r * 1.9f, r * 1.6f, withAlpha(col, 0.28f * pulse));
    noteShape(c, lane, cx, cy, r, withAlpha(pal::ink, 0.55f));
    noteShapeOutline(c, lane, cx, cy, r, 4, withAlpha(col, 0.95f));
    noteShapeOutline(c, lane, cx, cy, r * 0.8f, 1.5f, withAlpha(pal::cream, 0.35f * pulse));
}

void failBar(Canvas& c, const Box& b, double t) {
    (void)t;
    gradientRect(c, b, rgba(120, 20, 40, 200), rgba(60, 8, 24, 200));
    c.pushClip(b);
    for (float x = b.x - b.h; x < b.right(); x += 18) {
        line(c, {x, b.bottom()}, {x + b.h, b.y}, 6, rgba(20, 4, 10, 120));
    }
    c.popClip();
    fillRect(c, Box{b.x, b.y, b.w, 2}, rgba(255, 90, 110, 220));
    fillRect(c, Box{b.x, b.bottom() - 2, b.w, 2}, rgba(255, 90, 110, 120));
}

void starBar(Canvas& c, const Box& b, float scale) {
    if (!std::isfinite(scale)) scale = 0;
    const float r = b.h / 2;
    // The trough: full length, with the scale marks 0, 1/4, 1/2, 3/4, 1.
    roundRect(c, b, r, withAlpha(pal::ink, 0.85f), withAlpha(pal::nightMid, 0.85f));
    roundRectLine(c, b, r, 1.5f, withAlpha(pal::goldDeep, 0.7f));
    for (int k = 1; k < 4; ++k) {
        const float x = b.x + b.w * k / 4.0f;
        fillRect(c, Box{x - 1, b.y + 3, 2, b.h - 6}, withAlpha(pal::cream, k == 2 ? 0.5f : 0.25f));
    }
    // The fill, from the origin at the bar's left end, scaled like the bar itself.
    const float len = b.w * scale;
    if (std::fabs(len) > 0.5f) {
        const Box fill =
            len > 0 ? Box{b.x, b.y + 3, len, b.h - 6} : Box{b.x + len, b.y + 3, -len, b.h - 6};
        const bool over = scale > 1, under = scale < 0;
        const Color top = under ? pal::bad : over ? pal::goldPale : rgba(255, 226, 120);
        const Color bottom = under ? rgba(150, 30, 40) : pal::goldDeep;
        roundRect(c, fill, fill.h / 2, top, bottom);
        const float tip = len > 0 ? fill.right() : fill.x;
        glow(c, tip, b.y + b.h / 2, 26, b.h * 1.4f, withAlpha(under ? pal::bad : pal::gold, 0.6f));
    }
    iconStar(c, b.right() + b.h * 0.1f, b.y + b.h / 2, b.h * 1.7f);
}

void scoreFigure(Canvas& c, const Box& b, std::string_view score, std::string_view language) {
    const Box label{b.x, b.y, b.w, b.h * 0.36f};
    c.text(language == "EN" ? "SCORE" : "PUNTOS", Font::Display, std::min(20.0f, b.h * 0.34f),
           pal::creamDim, label, TextAlign::Right, 0.5f);
    const Box num{b.x, b.y + b.h * 0.28f, b.w, b.h * 0.72f};
    const float size = fitSize(c, score, Font::BodyBold, num.h * 0.9f, num.w);
    shadowedText(c, score, Font::BodyBold, size, pal::cream, num, TextAlign::Right, 0.5f);
}

void burst(Canvas& c, Burst kind, const Box& b, float p, std::string_view language) {
    p = std::clamp(p, 0.0f, 1.0f);
    const bool en = language == "EN";
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const float fade = p < 0.7f ? 1.0f : 1 - (p - 0.7f) / 0.3f;
    const float pop = 0.6f + 0.5f * easeOut(std::min(1.0f, p * 2.5f)) - 0.1f * p;
    const float rise = -18 * p;
    switch (kind) {
        case Burst::Good: {
            glow(c, cx, cy, b.w * 0.5f * pop, b.h * 0.6f * pop, withAlpha(pal::good, 0.35f * fade));
            shadowedText(c, en ? "GOOD!" : "\u00a1BIEN!", Font::Display, 40 * pop,
                         withAlpha(pal::good, fade), b.translated(0, rise));
            break;
        }
        case Burst::Bad: {
            const float shake = 5 * std::sin(p * 40) * (1 - p);
            shadowedText(c, en ? "MISS" : "\u00a1FALLO!", Font::Display, 36 * pop,
                         withAlpha(pal::bad, fade), b.translated(shake, -rise * 0.5f));
            break;
        }
        case Burst::Combo: {
            for (int i = 0; i < 10; ++i) {  // sparks flying out
                const float a = i * 0.628f;
                const float d = 20 + 110 * easeOut(p);
                iconStar(c, cx + d * std::cos(a), cy + d * std::sin(a) * 0.6f, 18 * (1 - p * 0.6f),
                         withAlpha(pal::gold, fade));
            }
            glow(c, cx, cy, 160 * pop, 70 * pop, withAlpha(pal::gold, 0.35f * fade));
            shadowedText(c, "COMBO +50", Font::Display, 50 * pop, withAlpha(pal::goldPale, fade),
                         b.translated(0, rise));
            break;
        }
        case Burst::Guitar: {
            glow(c, cx, cy, b.w * 0.6f, b.h * 0.6f, withAlpha(pal::stageLight, 0.45f * fade));
            iconGuitar(c, cx, cy, std::min(b.w, b.h) * (0.8f + 0.3f * easeOut(p)),
                       withAlpha(rgba(214, 62, 40), fade), -30 + 25 * p);
            break;
        }
        case Burst::ComboNeg: {
            shadowedText(c, "\u221220", Font::Display, 46 * pop, withAlpha(pal::bad, fade),
                         b.translated(0, -rise));
            break;
        }
    }
}

}  // namespace gira::art
