// The one palette of the game: a club at night (deep blue-violet), warm stage light, cream text,
// one gold accent for money and stars, and the five lane colours, which nothing else uses.
#pragma once

#include "levels/LevelInfo.h"
#include "platform/Canvas.h"

namespace gira::art {

constexpr Color rgba(int r, int g, int b, int a = 255) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}
constexpr Color withAlpha(Color c, float a) {
    return Color{c.r, c.g, c.b, static_cast<std::uint8_t>(a < 0 ? 0 : a > 1 ? 255 : a * 255)};
}
constexpr Color mix(Color a, Color b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(static_cast<float>(x) + (static_cast<float>(y) - x) * t);
    };
    return Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

namespace pal {
// Night club
constexpr Color nightTop = rgba(28, 18, 62);
constexpr Color nightMid = rgba(44, 24, 86);
constexpr Color nightBottom = rgba(10, 7, 28);
constexpr Color violet = rgba(92, 58, 170);
constexpr Color violetLight = rgba(150, 118, 230);
constexpr Color ink = rgba(8, 6, 20);
constexpr Color smoke = rgba(120, 100, 190);
// Warm stage light
constexpr Color stageLight = rgba(255, 178, 96);
constexpr Color stageLightSoft = rgba(255, 138, 80);
constexpr Color wood = rgba(92, 52, 34);
constexpr Color woodDark = rgba(46, 24, 18);
// Text
constexpr Color cream = rgba(255, 243, 220);
constexpr Color creamDim = rgba(206, 192, 214);
constexpr Color textShadow = rgba(6, 4, 16, 170);
// The single accent: money and stars
constexpr Color gold = rgba(255, 200, 64);
constexpr Color goldDeep = rgba(204, 132, 20);
constexpr Color goldPale = rgba(255, 232, 150);
// Surfaces
constexpr Color panelTop = rgba(50, 34, 96, 238);
constexpr Color panelBottom = rgba(26, 18, 56, 242);
constexpr Color panelEdge = rgba(140, 110, 220, 200);
constexpr Color buttonTop = rgba(128, 84, 220);
constexpr Color buttonBottom = rgba(74, 42, 150);
constexpr Color buttonEdge = rgba(190, 160, 255);
constexpr Color buttonPressedTop = rgba(70, 40, 140);
constexpr Color buttonPressedBottom = rgba(96, 60, 180);
constexpr Color fieldFill = rgba(14, 10, 34, 235);
// Signals (feedback only; never on a button)
constexpr Color good = rgba(170, 255, 190);
constexpr Color bad = rgba(255, 96, 96);
// Timing: early cool, late warm, both pale so they stay apart from the lane colours.
constexpr Color early = rgba(150, 205, 255);
constexpr Color late = rgba(255, 178, 120);
}  // namespace pal

// The five lanes, saturated and far apart in hue and lightness.

constexpr Color laneColor(Lane lane) {
    switch (lane) {
        case Lane::Verde:
            return rgba(40, 210, 90);
        case Lane::Roja:
            return rgba(235, 40, 50);
        case Lane::Rosa:
            return rgba(255, 100, 200);
        case Lane::Azul:
            return rgba(50, 140, 255);
        case Lane::Naranja:
            return rgba(255, 146, 24);
    }
    return pal::cream;
}

}  // namespace gira::art
