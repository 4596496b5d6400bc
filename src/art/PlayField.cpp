/*
 * Paints the pieces of a level's stage onto a canvas and keeps no state between calls: movement
 * comes from the time or progress passed in. Every lane shape is built by one outline function
 * paired with a matching centre point, so the filled and the outlined form of a lane agree. Layers
 * go down back to front, which makes the order of calls inside each function part of the picture.
 * Flashes and bursts clamp their progress to 0..1 before deriving fades and sizes from it.
 */
#include "art/PlayField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/Type.h"

namespace gira::art {

namespace {
std::vector<Pt> laneOutline(Lane lane, float cx, float cy, float r) {
    switch (lane) {
        case Lane::Verde:
            return ellipseOutline(cx, cy, r, r, 28);
        case Lane::Roja:
            return regularOutline(cx, cy, r * 1.08f, 4, -90);
        case Lane::Rosa:
            return regularOutline(cx, cy + r * 0.18f, r * 1.12f, 3, -90);
        case Lane::Azul:
            return starOutline(cx, cy + r * 0.05f, r * 1.1f, r * 0.52f, 5, -90);
        case Lane::Naranja: {
            // a is half the width of an arm and b half its full length: with r = 10 the arms are
            // 7.2 wide and 20 long. The twelve corners must stay in walking order around the
            // cross, or its edges would cross.
            const float a = r * 0.36f, b = r;
            return {{cx + a, cy - b}, {cx + a, cy - a}, {cx + b, cy - a}, {cx + b, cy + a},
                    {cx + a, cy + a}, {cx + a, cy + b}, {cx - a, cy + b}, {cx - a, cy + a},
                    {cx - b, cy + a}, {cx - b, cy - a}, {cx - a, cy - a}, {cx - a, cy - b}};
        }
    }
    // Reached only by a value that no case names; the outline is then empty.
    return {};
}

// Gives the inner point that goes with laneOutline's points when a shape is filled or outlined.
// Keep the 0.18 equal to the one used for Rosa there.
Pt laneCentre(Lane lane, float cx, float cy, float r) {
    if (lane == Lane::Rosa) return {cx, cy + r * 0.18f};
    return {cx, cy};
}

// Starts fast and slows towards the end: 0 gives 0, 0.5 gives 0.75 and 1 gives 1. It expects p
// within 0..1, since past 1 the curve turns back down.
float easeOut(float p) {
    return 1 - (1 - p) * (1 - p);
}
}  // namespace

std::optional<Lane> laneFromName(std::string_view name) {
    // laneFromWord reports success by its result and writes the lane through its second argument,
    // so the value is used only when it returns true.
    Lane lane{};
    if (laneFromWord(name, lane)) return lane;
    return std::nullopt;
}

void noteShape(Canvas& c, Lane lane, float cx, float cy, float r, Color fill) {
    // The cross is not star-shaped around every point, but it is around its centre.
    polygon(c, laneOutline(lane, cx, cy, r), laneCentre(lane, cx, cy, r), fill);
}

void noteShapeOutline(Canvas& c, Lane lane, float cx, float cy, float r, float t, Color col) {
    outlineLine(c, laneOutline(lane, cx, cy, r), laneCentre(lane, cx, cy, r), t, col);
}

void laneTrack(Canvas& c, Lane lane, const Box& tr, double t) {
    const Color col = laneColor(lane);
    gradientRect(c, tr, withAlpha(col, 0.02f), withAlpha(col, 0.16f));
    fillRect(c, Box{tr.x, tr.y, 1.5f, tr.h}, withAlpha(col, 0.3f));
    fillRect(c, Box{tr.right() - 1.5f, tr.y, 1.5f, tr.h}, withAlpha(col, 0.3f));
    // Frets run down with the beat, so the field never looks frozen.
    const float step = 80;
    // The frets move 120 units per unit of t and wrap every 80: t = 1 gives an offset of 40. The
    // wrap does not show, because each line jumps to where its neighbour just was.
    const float off = std::fmod(static_cast<float>(t) * 120.0f, step);
    for (float y = tr.y - step + off; y < tr.bottom(); y += step) {
        // No clip is set here, so a line still above the track has to be skipped or it would be
        // drawn outside.
        if (y < tr.y) continue;
        // The alpha rises from 0.06 at the top to 0.20 at the bottom, with 0.13 halfway. The max
        // keeps a track of no height from dividing by zero.
        const float a = 0.06f + 0.14f * (y - tr.y) / std::max(1.0f, tr.h);
        fillRect(c, Box{tr.x + 2, y, tr.w - 4, 2}, withAlpha(pal::cream, a));
    }
}

void laneButton(Canvas& c, Lane lane, const Box& b, bool pressed, double t) {
    (void)t;
    const Color col = laneColor(lane);
    // All the layers below are placed from this cy, so a press moves the whole button down by 3,
    // its shadow included.
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2 + (pressed ? 3 : 0);
    const float r = std::min(b.w, b.h) / 2 - 2;
    if (pressed) glow(c, cx, cy, r * 2.2f, r * 2.2f, withAlpha(col, 0.7f));
    // The dark disc sits 5 lower and is drawn first, so only its lower rim shows from under the
    // coloured one.
    circle(c, cx, cy + 5, r, pal::ink, pal::ink);
    circle(c, cx, cy, r, mix(col, pal::cream, pressed ? 0.35f : 0.1f), mix(col, pal::ink, 0.45f));
    ring(c, cx, cy, r - 1.5f, 3, withAlpha(pal::cream, pressed ? 0.95f : 0.55f));
    ellipse(c, cx, cy - r * 0.45f, r * 0.6f, r * 0.28f, withAlpha(pal::cream, 0.35f),
            withAlpha(pal::cream, 0));
    noteShape(c, lane, cx, cy, r * 0.42f, withAlpha(pal::ink, 0.55f));
}

// The radius is the smaller of half the width and 0.7 of the height, times 0.9. A box 60 by 40
// gives min(30, 28) * 0.9 = 25.2, so a round note is about 50 across.
void note(Canvas& c, Lane lane, const Box& b) {
    const Color col = laneColor(lane);
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    // Drawn larger than its judged box (40 px high), so a note reads at a glance.
    const float r = std::min(b.w * 0.5f, b.h * 0.7f) * 0.9f;
    glow(c, cx, cy, r * 2.1f, r * 2.1f, withAlpha(col, 0.55f));
    // Order matters from here: the shadow 3 lower, the body, a smaller and paler shape raised a
    // little as a highlight, and the outline last so that nothing covers the edge.
    noteShape(c, lane, cx, cy + 3, r, withAlpha(pal::ink, 0.7f));
    noteShape(c, lane, cx, cy, r, col);
    noteShape(c, lane, cx, cy - r * 0.08f, r * 0.62f, mix(col, pal::cream, 0.45f));
    noteShapeOutline(c, lane, cx, cy, r, 2.5f, withAlpha(pal::cream, 0.9f));
}

void target(Canvas& c, Lane lane, const Box& b, double t) {
    const Color col = laneColor(lane);
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const float r = std::min(b.w, b.h) / 2 * 0.86f;
    // Swings between 0.4 and 1.0, once in about 1.05 units of t. The main outline at radius r does
    // not use it, so the target stays clear at the dimmest moment.
    const float pulse = 0.7f + 0.3f * std::sin(static_cast<float>(t) * 6.0f);
    glow(c, cx, cy, r * 2.0f, r * 1.7f, withAlpha(col, 0.45f * pulse));
    noteShape(c, lane, cx, cy, r, withAlpha(pal::ink, 0.55f));
    noteShapeOutline(c, lane, cx, cy, r + 3, 3, withAlpha(col, 0.35f * pulse));
    noteShapeOutline(c, lane, cx, cy, r, 4, withAlpha(mix(col, pal::cream, 0.2f), 0.95f));
    noteShapeOutline(c, lane, cx, cy, r * 0.8f, 1.5f, withAlpha(pal::cream, 0.35f * pulse));
}

void failBar(Canvas& c, const Box& b, double t) {
    (void)t;
    gradientRect(c, b, rgba(120, 20, 40, 200), rgba(60, 8, 24, 200));
    c.pushClip(b);
    // Each stripe leans right by b.h on its way up, so the first must start b.h before the left
    // edge or the top left corner would stay bare. The clip cuts off what sticks out at both ends,
    // and it is popped before the edge lines are drawn.
    for (float x = b.x - b.h; x < b.right(); x += 18) {
        line(c, {x, b.bottom()}, {x + b.h, b.y}, 6, rgba(20, 4, 10, 120));
    }
    c.popClip();
    fillRect(c, Box{b.x, b.y, b.w, 2}, rgba(255, 90, 110, 220));
    fillRect(c, Box{b.x, b.bottom() - 2, b.w, 2}, rgba(255, 90, 110, 120));
}

void starBar(Canvas& c, const Box& b, float scale) {
    // A NaN would pass through clamp unchanged, so it is turned into 0 first; an infinite value
    // also becomes 0, not 20. The clamp then bounds the length of the fill and the number of turns
    // in the mark loops below.
    if (!std::isfinite(scale)) scale = 0;
    scale = std::clamp(scale, -20.0f, 20.0f);
    const float r = b.h / 2;
    // The trough: full length.
    roundRect(c, b, r, withAlpha(pal::ink, 0.85f), withAlpha(pal::nightMid, 0.85f));
    roundRectLine(c, b, r, 1.5f, withAlpha(pal::goldDeep, 0.7f));
    // The fill, from the origin at the bar's left end, scaled like the bar itself.
    const float len = b.w * scale;
    const bool over = scale > 1, under = scale < 0;
    if (std::fabs(len) > 0.5f) {
        // A negative length is turned into a box of positive width that ends at the origin. For a
        // bar at x = 100, 200 wide, a scale of -0.25 gives len = -50 and a box from 50 to 100.
        const Box fill =
            len > 0 ? Box{b.x, b.y + 3, len, b.h - 6} : Box{b.x + len, b.y + 3, -len, b.h - 6};
        const Color top = under ? pal::bad : over ? pal::goldPale : rgba(255, 226, 120);
        const Color bottom = under ? rgba(150, 30, 40) : pal::goldDeep;
        if (over) {  // the part past full length burns brighter
            roundRect(c, Box{b.x, fill.y, b.w, fill.h}, fill.h / 2, rgba(255, 226, 120), bottom);
            // The second piece starts one fill height before the bar's end, so it covers the
            // rounded end of the first. For a bar at 0, 200 wide, with a fill 20 high and a scale
            // of 1.5, it runs from 180 to 300.
            roundRect(c, Box{b.right() - fill.h, fill.y, len - b.w + fill.h, fill.h}, fill.h / 2,
                      pal::cream, pal::gold);
        } else {
            roundRect(c, fill, fill.h / 2, top, bottom);
        }
        // The shine is inset by 4 at each end; a fill shorter than 8 would give a negative width,
        // hence the max.
        fillRect(c, Box{fill.x + 4, fill.y + 1, std::max(0.0f, fill.w - 8), 2},
                 withAlpha(pal::cream, 0.45f));
        // The tip is the end away from the origin, which for a negative scale is the left one.
        const float tip = len > 0 ? fill.right() : fill.x;
        glow(c, tip, b.y + b.h / 2, 22, b.h * 1.2f, withAlpha(under ? pal::bad : pal::gold, 0.55f));
    }
    // Scale marks: 0, 0.5 and 1 labelled; past 1 and below 0 a mark every half, as far as the
    // fill runs.
    const float labelSize = std::max(10.0f, b.h * 0.6f);
    // The position is a fraction of the bar's width and may lie outside 0..1. A null label draws
    // the tick alone.
    const auto mark = [&](float at, const char* label) {
        const float x = b.x + b.w * at;
        fillRect(c, Box{x - 1, b.y - 3, 2, b.h + 6}, withAlpha(pal::cream, 0.75f));
        if (label != nullptr) {
            c.text(label, Font::BodyBold, labelSize, pal::creamDim,
                   Box{x - 20, b.bottom() + 2, 40, labelSize + 2}, TextAlign::Center, 0.0f);
        }
    };
    mark(0, "0");
    mark(0.5f, "\u00bd");
    mark(1, "1");
    // A scale of 2.2 adds marks at 1.5 and 2, and one of -1.2 adds -0.5 and -1. Halves are exact
    // in floating point, so the steps do not drift and a mark right at the scale is included.
    for (float at = 1.5f; at <= scale; at += 0.5f) mark(at, nullptr);
    for (float at = -0.5f; at >= scale; at -= 0.5f) mark(at, nullptr);
    // Drawn last, so it lies over the mark at 1 and the fill passing under it.
    iconStar(c, b.right(), b.y + b.h / 2, b.h * 1.5f, over ? pal::goldPale : pal::gold);
}

void scoreFigure(Canvas& c, const Box& b, std::string_view score, std::string_view language) {
    const Box label{b.x, b.y, b.w, 16};
    c.text(language == "EN" ? "SCORE" : "PUNTOS", Font::Display, 16, pal::creamDim, label,
           TextAlign::Right, 0.5f);
    const Box num{b.x, b.y + 14, b.w, b.h - 14};
    // The wanted size is 95% of the height left below the label, and the score's width is then
    // fitted to the box.
    const float size = fitSize(c, score, Font::BodyBold, num.h * 0.95f, num.w);
    shadowedText(c, score, Font::BodyBold, size, pal::cream, num, TextAlign::Right, 0.5f);
}

// The kind is compared as an exact word, and another word draws nothing. All three flashes weaken
// with fade, which runs from 1 down to 0.
void laneFlash(Canvas& c, Lane lane, const Box& b, std::string_view kind, float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    const Color col = laneColor(lane);
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const float fade = 1 - p;
    const float r = std::min(b.w, b.h) / 2 * 0.86f;
    if (kind == "hit") {
        // A column of the lane's light up the track, a white core and the shape ringing out.
        gradientRect(c, Box{b.x + b.w * 0.2f, 0, b.w * 0.6f, cy}, withAlpha(col, 0),
                     withAlpha(col, 0.35f * fade));
        // Squaring the fade makes the white core die sooner than the rest: halfway its alpha is
        // 0.175, not 0.35.
        glow(c, cx, cy, r * (1.4f + p), r * (1.4f + p), withAlpha(pal::cream, 0.7f * fade * fade));
        noteShapeOutline(c, lane, cx, cy, r * (0.9f + 0.7f * easeOut(p)), 5 * fade + 1,
                         withAlpha(mix(col, pal::cream, 0.4f), fade));
        for (int i = 0; i < 8; ++i) {  // sparks
            // 0.785 radians is about 45 degrees, so eight sparks go once round; the 0.3 turns them
            // off the axes.
            const float a = i * 0.785f + 0.3f;
            const float d = r * (0.6f + 1.3f * easeOut(p));
            const float x = cx + d * std::cos(a), y = cy + d * std::sin(a);
            line(c, {x, y}, {x + 10 * std::cos(a) * fade, y + 10 * std::sin(a) * fade}, 3,
                 withAlpha(pal::cream, fade));
        }
        return;
    }
    if (kind == "miss") {
        // The note breaks on the fail bar: red light and its shape split in two.
        gradientRect(c, Box{b.x + b.w * 0.1f, cy - 260, b.w * 0.8f, 260}, withAlpha(pal::bad, 0),
                     withAlpha(pal::bad, 0.4f * fade));
        glow(c, cx, cy, b.w * 0.9f, b.h * 1.1f, withAlpha(pal::bad, 0.7f * fade));
        // Half the size of the red light's cross mark, growing from 8.4 to 14.
        const float x = 14 * (0.6f + 0.4f * easeOut(p));
        line(c, {cx - x, cy - x}, {cx + x, cy + x}, 5, withAlpha(pal::cream, fade));
        line(c, {cx - x, cy + x}, {cx + x, cy - x}, 5, withAlpha(pal::cream, fade));
        const float split = 18 * easeOut(p);
        const float rr = std::min(b.w * 0.34f, 24.0f);
        // The same outline is drawn twice, each copy clipped to one half of the box and moved away
        // from the middle by up to 18, so the note seems to come apart.
        c.pushClip(Box{b.x, b.y, b.w / 2, b.h});
        noteShapeOutline(c, lane, cx - split, cy + split * 0.5f, rr, 3, withAlpha(pal::bad, fade));
        c.popClip();
        c.pushClip(Box{cx, b.y, b.w / 2, b.h});
        noteShapeOutline(c, lane, cx + split, cy + split * 0.5f, rr, 3, withAlpha(pal::bad, fade));
        c.popClip();
        return;
    }
    if (kind == "wrong") {
        // The same radius formula as laneButton, so in an equal box the ring starts at the
        // button's rim and grows by 6.
        const float rr = std::min(b.w, b.h) / 2 - 2;
        ring(c, cx, cy, rr + 6 * easeOut(p), 5 * fade + 1, withAlpha(pal::bad, fade));
        glow(c, cx, cy, rr * 1.3f, rr * 1.3f, withAlpha(pal::bad, 0.35f * fade));
    }
}

namespace {
// Red light along the stage's side edges: the whole field says "wrong".
void edgeFlash(Canvas& c, float alpha) {
    if (alpha <= 0.01f) return;
    hGradientRect(c, Box{0, 0, 46, kStageHeight}, withAlpha(pal::bad, alpha),
                  withAlpha(pal::bad, 0));
    // The mirror image of the left strip: the colours are swapped so that the strong end lies on
    // the outer edge.
    hGradientRect(c, Box{kStageWidth - 46, 0, 46, kStageHeight}, withAlpha(pal::bad, 0),
                  withAlpha(pal::bad, alpha));
}
}  // namespace

// The kinds share one timeline and differ in what they paint with it. The text scale pop is 0.7 at
// the start, 1.3 at p = 0.2 and 1.0 at the end.
void burst(Canvas& c, Burst kind, const Box& b, float p, std::string_view language) {
    p = std::clamp(p, 0.0f, 1.0f);
    const bool en = language == "EN";
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    // Full strength until 0.6, then a straight fall to 0: p = 0.8 gives 0.5.
    const float fade = p < 0.6f ? 1.0f : 1 - (p - 0.6f) / 0.4f;
    // Pops past full size in the first fifth, settles, then drifts.
    const float pop =
        p < 0.2f ? 0.7f + 0.6f * easeOut(p / 0.2f) : 1.3f - 0.3f * easeOut((p - 0.2f) / 0.8f);
    // Negative is upwards, so text moved by it climbs 22 by the end. The bad kinds negate it, and
    // their text sinks.
    const float rise = -22 * p;
    switch (kind) {
        case Burst::Good: {
            glow(c, cx, cy, b.w * 0.55f * pop, b.h * 0.7f * pop, withAlpha(pal::good, 0.3f * fade));
            shadowedText(c, en ? "GOOD!" : "\u00a1BIEN!", Font::Display, 44 * pop,
                         withAlpha(pal::good, fade), b.translated(0, rise));
            break;
        }
        case Burst::Bad: {
            edgeFlash(c, 0.45f * (1 - p));
            // About seven swings over the whole run, their width shrinking from 7 to nothing.
            const float shake = 7 * std::sin(p * 46) * (1 - p);
            shadowedText(c, en ? "MISS" : "\u00a1FALLO!", Font::Display, 40 * pop,
                         withAlpha(pal::bad, fade), b.translated(shake, -rise * 0.5f));
            break;
        }
        case Burst::Combo: {
            ring(c, cx, cy, 40 + 200 * easeOut(p), 10 * (1 - p) + 1,
                 withAlpha(pal::goldPale, 0.8f * fade));
            for (int i = 0; i < 12; ++i) {  // stars flying out
                // 0.5236 radians is 30 degrees, so twelve stars close the circle.
                const float a = i * 0.5236f + 0.2f;
                const float d = 30 + 150 * easeOut(p);
                iconStar(c, cx + d * std::cos(a), cy + d * std::sin(a) * 0.7f, 20 * (1 - p * 0.6f),
                         withAlpha(pal::gold, fade));
            }
            glow(c, cx, cy, 180 * pop, 80 * pop, withAlpha(pal::gold, 0.35f * fade));
            shadowedText(c, "COMBO!", Font::Display, 30 * pop, withAlpha(pal::cream, fade),
                         Box{b.x, b.y - 26 + rise, b.w, 30});
            shadowedText(c, "+50", Font::Display, 60 * pop, withAlpha(pal::goldPale, fade),
                         b.translated(0, 14 + rise));
            break;
        }
        case Burst::Guitar: {
            glow(c, cx, cy, b.w * 0.7f, b.h * 0.7f, withAlpha(pal::stageLight, 0.45f * fade));
            // Swings from -40 to 30 in the first half, then settles back to 15 at the end.
            const float swing =
                -40 + 70 * easeOut(std::min(1.0f, p * 2)) - 30 * std::max(0.0f, p - 0.5f);
            iconGuitar(c, cx, cy, std::min(b.w, b.h) * (0.7f + 0.35f * easeOut(p)),
                       withAlpha(rgba(214, 62, 40), fade), swing);
            break;
        }
        case Burst::ComboNeg: {
            // The penalty shakes hard and bleeds red at the edges.
            edgeFlash(c, 0.6f * (1 - p));
            // The caption moves by this shake and the number by its opposite, so the two jolt
            // apart.
            const float shake = 12 * std::sin(p * 60) * (1 - p);
            shadowedText(c, en ? "COMBO LOST" : "COMBO PERDIDO", Font::Display, 26 * pop,
                         withAlpha(pal::creamDim, fade), Box{b.x + shake, b.y - 22, b.w, 26});
            shadowedText(c, "\u221220", Font::Display, 56 * pop, withAlpha(pal::bad, fade),
                         b.translated(-shake, 10 - rise));
            break;
        }
    }
}

}  // namespace gira::art
