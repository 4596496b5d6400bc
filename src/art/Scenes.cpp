/*
 * Paints the game's full-stage backdrops, its logo and three splash pictures straight onto a
 * Canvas. Nothing is remembered between calls: movement comes from sines and remainders of the
 * clock t, and scattered decoration gets its places from hash01, so the same t gives the same
 * picture. Each scene works from back to front, so the order of the calls decides what covers
 * what. The helpers in the unnamed namespace supply shared scenery, and splashLogoOnStage builds
 * on backgroundStage and logo. Positions are mostly fractions of W and H, while many sizes are
 * fixed.
 */
#include "art/Scenes.h"

#include <cmath>
#include <cstdint>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/Palette.h"
#include "art/Type.h"

namespace gira::art {

namespace {
constexpr float W = kStageWidth, H = kStageHeight;

// A repeatable pseudo-random number in [0, 1) for decoration n.
float hash01(std::uint32_t n) {
    // Unsigned arithmetic wraps, so the negative numbers crowdRow can pass in are fine. Only the
    // low 24 bits are kept at the end: a float holds those exactly, so the quotient never rounds
    // up to 1.
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Each light takes three hash numbers of its own (1, 2, 3 for the first, 4, 5, 6 for the next), so
// place and size stay fixed from frame to frame and only the opacity moves.
void bokeh(Canvas& c, double t, int count, float yMax, float alpha) {
    for (int i = 0; i < count; ++i) {
        const float x = hash01(i * 3 + 1) * W;
        const float y = hash01(i * 3 + 2) * yMax;
        const float r = 6 + hash01(i * 3 + 3) * 18;
        // Swings between 0.2 and 1.0, so a light dims but never goes out; the hashed speed and the
        // phase i keep the lights out of step.
        const float tw = 0.6f + 0.4f * std::sin(static_cast<float>(t) * (0.7f + hash01(i)) + i);
        const Color col = i % 3 == 0   ? pal::stageLight
                          : i % 3 == 1 ? pal::violetLight
                                       : pal::goldPale;
        glow(c, x, y, r, r, withAlpha(col, alpha * tw));
    }
}

void amp(Canvas& c, const Box& b) {
    roundRect(c, b, 8, mix(pal::woodDark, pal::ink, 0.3f), pal::ink);
    roundRectLine(c, b, 8, 2, withAlpha(pal::smoke, 0.35f));
    const Box grill{b.x + 10, b.y + 28, b.w - 20, b.h - 38};
    roundRect(c, grill, 6, rgba(24, 18, 40), rgba(12, 9, 24));
    // The radius is at most 0.2 of the grill's height and the centres lie 0.46 of it apart, so the
    // two speakers cannot touch. A 120 by 170 amp has a 100 by 132 grill and a radius of 26.4.
    const float r = std::min(grill.w, grill.h / 2) * 0.4f;
    for (int k = 0; k < 2; ++k) {
        const float cy = grill.y + grill.h * (0.27f + 0.46f * k);
        circle(c, b.x + b.w / 2, cy, r, rgba(40, 32, 64), rgba(16, 12, 30));
        ring(c, b.x + b.w / 2, cy, r, 2, withAlpha(pal::smoke, 0.3f));
        circle(c, b.x + b.w / 2, cy, r * 0.3f, rgba(60, 50, 90), rgba(30, 24, 50));
    }
    for (int k = 0; k < 4; ++k) {
        circle(c, b.x + 16 + k * 14, b.y + 14, 4, pal::goldDeep, pal::goldDeep);
    }
}

void floor(Canvas& c, float top) {
    gradientRect(c, Box{0, top, W, H - top}, pal::wood, pal::woodDark);
    for (int i = 0; i < 7; ++i) {  // planks
        // The product spreads the planks ever wider towards the viewer: the first lies 0.06 of the
        // way down, the second 0.16, the last 0.90.
        const float y = top + (H - top) * (0.1f + i * 0.14f) * (0.6f + 0.06f * i);
        fillRect(c, Box{0, y, W, 1.5f}, withAlpha(pal::ink, 0.35f));
    }
    gradientRect(c, Box{0, top, W, 26}, withAlpha(pal::stageLight, 0.35f),
                 withAlpha(pal::stageLight, 0));
}

// Draws one row of silhouettes, starting a place left of the stage edge so that the row has no gap
// there. The seed fixes each figure's offset, height and arm, so rows with different seeds don't
// look like copies.
void crowdRow(Canvas& c, float baseY, float scale, Color col, int seed, double t) {
    for (int i = -1; i < 13; ++i) {
        const float x = i * 40 * scale + hash01(seed + i) * 20;
        const float bob = 3 * std::sin(static_cast<float>(t) * 3 + i * 1.7f);
        // The hashed part scales with the row, but the bob stays within 3 px at any scale.
        const float lift = hash01(seed + i * 7) * 14 * scale + bob;
        const float shoulder = baseY - 34 * scale - lift;
        ellipse(c, x, shoulder + 46 * scale, 24 * scale, 50 * scale, col, col);
        circle(c, x, shoulder - 12 * scale, 14 * scale, col, col);
        if (hash01(seed + i * 13) > 0.55f) {  // a raised arm
            const float side = hash01(seed + i * 17) > 0.5f ? 1.0f : -1.0f;
            // Adding bob cancels the one already inside shoulder, so the hand keeps its height
            // while the body moves beneath it.
            const Pt hand{x + side * 30 * scale, shoulder - 70 * scale + bob};
            line(c, {x + side * 16 * scale, shoulder + 6 * scale}, hand, 9 * scale, col);
            circle(c, hand.x, hand.y, 6.5f * scale, col, col);
        }
    }
}
}  // namespace

void backgroundClub(Canvas& c, double t) {
    gradientRect(c, Box{0, 0, W, H * 0.55f}, pal::nightTop, pal::nightMid);
    // Starts at the height and colour where the gradient above ends, so no seam shows.
    gradientRect(c, Box{0, H * 0.55f, W, H * 0.45f}, pal::nightMid, pal::nightBottom);
    // Back wall light: a warm pool in the upper middle.
    glow(c, W / 2, H * 0.3f, W * 0.9f, H * 0.32f, withAlpha(pal::stageLightSoft, 0.22f));
    // Added to one beam's foot and taken from the other's, so the two swing in opposite
    // directions.
    const float sway = 20 * std::sin(static_cast<float>(t) * 0.4f);
    lightBeam(c, {40, -10}, {W * 0.55f + sway, H * 0.8f}, 20, 260,
              withAlpha(pal::stageLight, 0.22f));
    lightBeam(c, {W - 40, -10}, {W * 0.45f - sway, H * 0.8f}, 20, 260,
              withAlpha(pal::violetLight, 0.2f));
    bokeh(c, t, 18, H * 0.6f, 0.35f);
    floor(c, H * 0.86f);
    amp(c, Box{-30, H * 0.72f, 110, 150});
    amp(c, Box{W - 80, H * 0.7f, 110, 160});
    // Vignette
    gradientRect(c, Box{0, 0, W, 90}, withAlpha(pal::ink, 0.55f), withAlpha(pal::ink, 0));
    // The side shades come last so that they also darken the amps and floor at the edges.
    hGradientRect(c, Box{0, 0, 50, H}, withAlpha(pal::ink, 0.45f), withAlpha(pal::ink, 0));
    hGradientRect(c, Box{W - 50, 0, 50, H}, withAlpha(pal::ink, 0), withAlpha(pal::ink, 0.45f));
}

void backgroundStage(Canvas& c, double t) {
    gradientRect(c, Box{0, 0, W, H}, rgba(18, 12, 44), rgba(6, 4, 18));
    // Lamps hanging above the stage, lighting down through the haze.
    const Color lamps[] = {laneColor(Lane::Rosa), pal::stageLight, pal::violetLight,
                           pal::stageLight, laneColor(Lane::Azul)};
    for (int i = 0; i < 5; ++i) {
        const float x = 48 + i * 96.0f;
        const float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(t) * 2.1f + i * 1.3f);
        // The beams fan out from the middle: the feet are shifted by -80, -40, 0, 40 and 80 px
        // from their lamps.
        lightBeam(c, {x, 0}, {x + (i - 2) * 40.0f, H * 0.75f}, 14, 200,
                  withAlpha(lamps[i], 0.12f * pulse));
        glow(c, x, 0, 40, 24, withAlpha(lamps[i], 0.6f * pulse));
    }
    // A dark band under the heads-up figures keeps them readable.
    gradientRect(c, Box{0, 0, W, 90}, withAlpha(pal::ink, 0.75f), withAlpha(pal::ink, 0));
    // Drawn after the dark band, so these lights are not dimmed by it; the low opacity keeps them
    // faint behind the figures.
    bokeh(c, t, 10, H * 0.5f, 0.18f);
    hGradientRect(c, Box{0, 0, 60, H}, withAlpha(pal::ink, 0.6f), withAlpha(pal::ink, 0));
    hGradientRect(c, Box{W - 60, 0, 60, H}, withAlpha(pal::ink, 0), withAlpha(pal::ink, 0.6f));
}

void logo(Canvas& c, const Box& box, double t) {
    const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    // All of the logo is measured from s, which is limited by the box's width or 1.6 times its
    // height, whichever is smaller.
    const float s = std::min(box.w, box.h * 1.6f);
    glow(c, cx, cy, s * 0.75f, s * 0.5f, withAlpha(pal::stageLight, 0.35f));
    // The pick behind the word, tilted by its own light.
    iconPick(c, cx, cy + s * 0.02f, s * 0.62f, pal::goldPale, pal::goldDeep);
    iconPick(c, cx, cy + s * 0.02f, s * 0.5f, rgba(255, 214, 110), rgba(214, 120, 20));
    // Strings across the pick, one shimmering.
    for (int i = 0; i < 6; ++i) {
        const float y = cy - s * 0.2f + i * s * 0.075f;
        // The phase i makes the strings brighten one after another rather than together. The width
        // below falls from 2.45 px for the top string to 1.2 px for the bottom one.
        const float a = 0.5f + 0.35f * std::sin(static_cast<float>(t) * 5 + i);
        line(c, {box.x, y}, {box.right(), y + s * 0.02f}, 1.2f + 0.25f * (5 - i),
             withAlpha(pal::cream, a * 0.7f));
    }
    const float size = s * 0.42f;
    const Box word{box.x, cy - size * 0.62f, box.w, size * 1.2f};
    // Three copies make the lettering: a soft shadow, a dark red edge 3 px down, then the cream
    // face, which has to be last to stay on top.
    c.text("GIRA", Font::Display, size, withAlpha(pal::ink, 0.6f), word.translated(4, 6),
           TextAlign::Center, 0.5f);
    c.text("GIRA", Font::Display, size, rgba(120, 24, 40), word.translated(0, 3), TextAlign::Center,
           0.5f);
    c.text("GIRA", Font::Display, size, pal::cream, word, TextAlign::Center, 0.5f);
}

// backgroundStage has to run first, since it fills the whole stage; the floor then covers the
// lower part of its beams.
void splashLogoOnStage(Canvas& c, double t) {
    backgroundStage(c, t);
    // Stage floor with a spotlight pool.
    gradientRect(c, Box{0, H * 0.68f, W, H * 0.32f}, pal::wood, pal::woodDark);
    ellipse(c, W / 2, H * 0.74f, W * 0.42f, 40, withAlpha(pal::stageLight, 0.55f),
            withAlpha(pal::stageLight, 0));
    // Ends at the height of the pool's centre, so the light appears to land where the mic stand
    // is.
    lightBeam(c, {W / 2, 40}, {W / 2, H * 0.74f}, 30, 340, withAlpha(pal::stageLight, 0.35f));
    amp(c, Box{20, H * 0.56f, 120, 170});
    amp(c, Box{W - 140, H * 0.56f, 120, 170});
    // Mic stand
    line(c, {W / 2, H * 0.5f}, {W / 2, H * 0.74f}, 4, rgba(30, 26, 40));
    line(c, {W / 2 - 30, H * 0.745f}, {W / 2 + 30, H * 0.745f}, 5, rgba(30, 26, 40));
    logo(c, Box{40, H * 0.18f, W - 80, H * 0.26f}, t);
    captionText(c, "ON TOUR", Box{0, H * 0.44f, W, 40}, 30, pal::goldPale);
}

void splashCrowd(Canvas& c, double t) {
    gradientRect(c, Box{0, 0, W, H}, rgba(36, 16, 70), rgba(8, 5, 24));
    const float sway = static_cast<float>(std::sin(t * 0.8)) * 30;
    const Color beams[] = {laneColor(Lane::Rosa), pal::stageLight, laneColor(Lane::Azul),
                           pal::violetLight};
    for (int i = 0; i < 4; ++i) {
        // Neighbouring beams sway in opposite directions, because the sign of sway flips with odd
        // and even i.
        lightBeam(c, {60.0f + i * 120, 0},
                  {W * 0.5f + (i - 1.5f) * 140 + sway * (i % 2 ? 1 : -1), H * 0.7f}, 16, 220,
                  withAlpha(beams[i], 0.3f));
    }
    glow(c, W / 2, H * 0.42f, W * 0.8f, H * 0.25f, withAlpha(pal::stageLight, 0.3f));
    bokeh(c, t, 24, H * 0.5f, 0.5f);
    glow(c, W / 2, H * 0.74f, W * 0.9f, 90, withAlpha(pal::stageLight, 0.45f));
    // The rows go from far to near, each lower, larger and darker, and each overlaps the one
    // before. The shifts in t keep them from bobbing in unison.
    crowdRow(c, H * 0.78f, 1.0f, rgba(30, 18, 52), 11, t);
    crowdRow(c, H * 0.88f, 1.25f, rgba(16, 10, 30), 37, t + 0.5);
    crowdRow(c, H * 1.0f, 1.5f, rgba(6, 4, 14), 71, t + 1.1);
    captionText(c, "\u00a1QUE SUENE!", Box{0, H * 0.16f, W, 70}, 64, pal::cream);
    captionText(c, "LET IT RING", Box{0, H * 0.25f, W, 40}, 30, pal::goldPale);
}

void splashGuitar(Canvas& c, double t) {
    gradientRect(c, Box{0, 0, W, H}, rgba(24, 14, 56), rgba(6, 4, 18));
    glow(c, W * 0.55f, H * 0.45f, W * 0.9f, H * 0.45f, withAlpha(pal::stageLightSoft, 0.3f));
    bokeh(c, t, 16, H, 0.3f);
    for (int i = 0; i < 5; ++i) {  // lane-coloured light streaks behind the guitar
        const Color col = laneColor(static_cast<Lane>(i));
        const float x = 70 + i * 85.0f;
        // Runs from -100 to H + 100 and then wraps. At either end the streak and its glow are
        // wholly off the stage, so the jump is not seen; the 130 px steps stagger the lanes.
        const float y = std::fmod(static_cast<float>(t) * 160 + i * 130, H + 200) - 100;
        line(c, {x, y - 90}, {x, y + 10}, 6, withAlpha(col, 0), withAlpha(col, 0.8f));
        glow(c, x, y + 10, 22, 22, withAlpha(col, 0.8f));
    }
    glow(c, W * 0.45f, H * 0.56f, 220, 200, withAlpha(pal::stageLight, 0.35f));
    // Comes after the streaks and the glow, so they pass behind the guitar.
    iconGuitar(c, W * 0.5f, H * 0.44f, 430, rgba(214, 62, 40), -35);
    captionText(c, "TU GUITARRA, TU GIRA", Box{0, H * 0.83f, W, 50}, 40, pal::cream);
    captionText(c, "YOUR GUITAR, YOUR TOUR", Box{0, H * 0.89f, W, 34}, 26, pal::goldPale);
}

}  // namespace gira::art
