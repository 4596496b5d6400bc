#include "art/Icons.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "art/Draw.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {
constexpr float kPi = 3.14159265358979f;

Pt rotate(Pt p, Pt c, float deg) {
    const float a = deg * kPi / 180, s = std::sin(a), co = std::cos(a);
    const float dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * co - dy * s, c.y + dx * s + dy * co};
}

void person(Canvas& c, float cx, float cy, float s, Color color) {
    circle(c, cx, cy - s * 0.22f, s * 0.2f, color, color);
    // Shoulders: the top half of an ellipse.
    std::vector<Pt> body;
    const int n = 18;
    for (int i = 0; i <= n; ++i) {
        const float a = kPi + kPi * static_cast<float>(i) / n;
        body.push_back({cx + s * 0.36f * std::cos(a), cy + s * 0.42f + s * 0.36f * std::sin(a)});
    }
    polygon(c, body, {cx, cy + s * 0.3f}, color);
}
}  // namespace

void iconFans(Canvas& c, float cx, float cy, float size, Color color) {
    const Color back = mix(color, pal::violet, 0.45f);
    person(c, cx - size * 0.22f, cy - size * 0.02f, size * 0.72f, back);
    person(c, cx + size * 0.22f, cy - size * 0.02f, size * 0.72f, back);
    person(c, cx, cy + size * 0.04f, size * 0.82f, color);
}

void iconCoin(Canvas& c, float cx, float cy, float size, std::string_view symbol) {
    const float r = size * 0.46f;
    circle(c, cx, cy + size * 0.05f, r, pal::goldDeep, pal::goldDeep);
    circle(c, cx, cy, r, pal::goldPale, pal::gold);
    ring(c, cx, cy, r * 0.8f, size * 0.05f, withAlpha(pal::goldDeep, 0.8f));
    c.text(symbol, Font::BodyBold, size * 0.56f, pal::goldDeep, Box{cx - r, cy - r, 2 * r, 2 * r},
           TextAlign::Center, 0.5f);
}

void iconScore(Canvas& c, float cx, float cy, float size, Color color) {
    // A pair of beamed eighth notes.
    const float hx = size * 0.2f, hy = size * 0.14f;
    const Pt h1{cx - size * 0.22f, cy + size * 0.28f}, h2{cx + size * 0.26f, cy + size * 0.2f};
    for (Pt h : {h1, h2}) {
        std::vector<Pt> head = ellipseOutline(0, 0, hx, hy, 20);
        for (Pt& p : head) p = rotate({h.x + p.x, h.y + p.y}, h, -20);
        polygon(c, head, h, color);
    }
    const float stemW = size * 0.08f;
    const Pt s1{h1.x + hx * 0.85f, h1.y - hy * 0.3f}, s2{h2.x + hx * 0.85f, h2.y - hy * 0.3f};
    line(c, s1, {s1.x, cy - size * 0.34f}, stemW, color);
    line(c, s2, {s2.x, cy - size * 0.42f}, stemW, color);
    line(c, {s1.x - stemW / 2, cy - size * 0.34f}, {s2.x + stemW / 2, cy - size * 0.42f},
         size * 0.16f, color);
}

void iconStar(Canvas& c, float cx, float cy, float size, Color color) {
    glow(c, cx, cy, size * 0.7f, size * 0.7f, withAlpha(color, 0.35f));
    star(c, cx, cy + size * 0.03f, size * 0.5f, pal::goldDeep);
    star(c, cx, cy, size * 0.5f, color);
    star(c, cx - size * 0.04f, cy - size * 0.05f, size * 0.22f, withAlpha(pal::goldPale, 0.8f));
}

void iconGuitar(Canvas& c, float cx, float cy, float size, Color body, float angleDeg) {
    const Pt centre{cx, cy};
    auto rot = [&](float x, float y) {
        return rotate({cx + x * size, cy + y * size}, centre, angleDeg + 90);
    };
    // Neck and head
    Mesh m;
    const Color neck = pal::woodDark;
    m.quad(rot(-0.045f, -0.5f), neck, rot(0.045f, -0.5f), neck, rot(0.045f, 0.05f), neck,
           rot(-0.045f, 0.05f), neck);
    m.quad(rot(-0.07f, -0.62f), pal::ink, rot(0.07f, -0.62f), pal::ink, rot(0.05f, -0.49f),
           pal::ink, rot(-0.05f, -0.49f), pal::ink);
    m.draw(c);
    // Body: two lobes and a waist
    auto lobe = [&](float y, float r, Color col) {
        std::vector<Pt> o;
        for (int i = 0; i < 32; ++i) {
            const float a = 2 * kPi * i / 32;
            o.push_back(rot(r * std::cos(a), y + r * 0.92f * std::sin(a)));
        }
        polygon(c, o, rot(0, y), col);
    };
    const Color rim = mix(body, pal::ink, 0.55f);
    lobe(0.12f, 0.2f, rim);
    lobe(0.3f, 0.26f, rim);
    lobe(0.12f, 0.19f, body);
    lobe(0.3f, 0.25f, body);
    lobe(0.1f, 0.12f, mix(body, pal::cream, 0.18f));  // light on the upper bout
    const Color hole = mix(body, pal::ink, 0.75f);
    const Pt h = rot(0, 0.14f);
    circle(c, h.x, h.y, size * 0.06f, hole, hole);
    // Strings
    for (float dx : {-0.02f, 0.0f, 0.02f}) {
        line(c, rot(dx, -0.55f), rot(dx, 0.42f), std::max(1.0f, size * 0.008f),
             withAlpha(pal::cream, 0.8f));
    }
    const Pt b0 = rot(-0.09f, 0.42f), b1 = rot(0.09f, 0.42f);
    line(c, b0, b1, size * 0.035f, pal::ink);
}

void iconPick(Canvas& c, float cx, float cy, float size, Color top, Color bottom) {
    // A rounded triangle, point down.
    std::vector<Pt> o;
    const float w = size * 0.5f, h = size * 0.56f;
    for (int i = 0; i <= 16; ++i) {  // rounded top edge
        const float a = kPi + kPi * static_cast<float>(i) / 16;
        o.push_back({cx + w * std::cos(a), cy - h * 0.35f + h * 0.42f * std::sin(a)});
    }
    for (int i = 1; i < 12; ++i) {  // right flank to the tip
        const float t = static_cast<float>(i) / 12;
        o.push_back({cx + w * (1 - t) * (1 - 0.15f * t),
                     cy - h * 0.35f + (h * 1.3f) * t * (0.9f + 0.1f * t)});
    }
    o.push_back({cx, cy + h * 0.95f});
    for (int i = 11; i >= 1; --i) {
        const float t = static_cast<float>(i) / 12;
        o.push_back({cx - w * (1 - t) * (1 - 0.15f * t),
                     cy - h * 0.35f + (h * 1.3f) * t * (0.9f + 0.1f * t)});
    }
    Mesh m;
    const Pt centre{cx, cy};
    for (std::size_t i = 0; i < o.size(); ++i) {
        const Pt& p = o[i];
        const Pt& q = o[(i + 1) % o.size()];
        auto col = [&](Pt x) {
            return mix(top, bottom, std::clamp((x.y - (cy - h)) / (2 * h), 0.0f, 1.0f));
        };
        m.tri(centre, col(centre), p, col(p), q, col(q));
    }
    m.draw(c);
}

void iconBack(Canvas& c, float cx, float cy, float size, Color color) {
    const float s = size * 0.36f, w = size * 0.12f;
    line(c, {cx - s, cy}, {cx + s, cy}, w, color);
    line(c, {cx - s - w * 0.3f, cy + w * 0.3f}, {cx - s * 0.1f, cy - s * 0.8f}, w, color);
    line(c, {cx - s - w * 0.3f, cy - w * 0.3f}, {cx - s * 0.1f, cy + s * 0.8f}, w, color);
}

void iconClose(Canvas& c, float cx, float cy, float size, Color color) {
    const float s = size * 0.3f, w = size * 0.12f;
    line(c, {cx - s, cy - s}, {cx + s, cy + s}, w, color);
    line(c, {cx - s, cy + s}, {cx + s, cy - s}, w, color);
}

void iconInfo(Canvas& c, float cx, float cy, float size, Color color) {
    const float w = size * 0.13f;
    circle(c, cx, cy - size * 0.26f, w * 0.7f, color, color);
    line(c, {cx, cy - size * 0.1f}, {cx, cy + size * 0.32f}, w, color);
}

void iconLock(Canvas& c, float cx, float cy, float size, Color color) {
    ring(c, cx, cy - size * 0.1f, size * 0.2f, size * 0.08f, color);
    roundRect(c, Box{cx - size * 0.3f, cy - size * 0.08f, size * 0.6f, size * 0.44f}, size * 0.06f,
              color, mix(color, pal::ink, 0.25f));
    circle(c, cx, cy + size * 0.12f, size * 0.06f, pal::ink, pal::ink);
}

void iconPlay(Canvas& c, float cx, float cy, float size, Color color) {
    polygon(c, regularOutline(cx + size * 0.05f, cy, size * 0.36f, 3, 0), {cx, cy}, color);
}

void iconTrophy(Canvas& c, float cx, float cy, float size) {
    const float s = size;
    // Cup: a bowl narrowing to a stem, handles at the sides, a base.
    std::vector<Pt> bowl;
    for (int i = 0; i <= 16; ++i) {
        const float a = kPi * static_cast<float>(i) / 16;
        bowl.push_back({cx + s * 0.3f * std::cos(a), cy - s * 0.32f + s * 0.36f * std::sin(a)});
    }
    ring(c, cx - s * 0.3f, cy - s * 0.16f, s * 0.12f, s * 0.05f, pal::goldDeep);
    ring(c, cx + s * 0.3f, cy - s * 0.16f, s * 0.12f, s * 0.05f, pal::goldDeep);
    polygon(c, bowl, {cx, cy - s * 0.2f}, pal::gold);
    fillRect(c, Box{cx - s * 0.3f, cy - s * 0.36f, s * 0.6f, s * 0.05f}, pal::goldPale);
    fillRect(c, Box{cx - s * 0.05f, cy + s * 0.02f, s * 0.1f, s * 0.2f}, pal::goldDeep);
    roundRect(c, Box{cx - s * 0.22f, cy + s * 0.2f, s * 0.44f, s * 0.14f}, s * 0.03f, pal::gold,
              pal::goldDeep);
    star(c, cx, cy - s * 0.18f, s * 0.1f, pal::goldPale);
}

void iconRanking(Canvas& c, float cx, float cy, float size) {
    const float s = size, base = cy + s * 0.36f, w = s * 0.26f;
    const std::array<float, 3> heights = {0.44f, 0.66f, 0.32f};
    const std::array<Color, 3> cols = {pal::creamDim, pal::gold, pal::stageLightSoft};
    for (int i = 0; i < 3; ++i) {
        const float x = cx - s * 0.39f + static_cast<float>(i) * w;
        roundRect(c, Box{x, base - s * heights[i], w - s * 0.03f, s * heights[i]}, s * 0.03f,
                  cols[i], mix(cols[i], pal::ink, 0.35f));
    }
    star(c, cx, cy - s * 0.42f, s * 0.1f, pal::goldPale);
}

void iconApps(Canvas& c, float cx, float cy, float size) {
    const float g = size * 0.34f, gap = size * 0.08f;
    for (int i = 0; i < 4; ++i) {
        const float x = cx - g - gap / 2 + static_cast<float>(i % 2) * (g + gap);
        const int row = i / 2;
        const float y = cy - g - gap / 2 + static_cast<float>(row) * (g + gap);
        const Color col = i == 3 ? pal::stageLight : pal::cream;
        roundRect(c, Box{x, y, g, g}, g * 0.25f, col, mix(col, pal::violet, 0.3f));
    }
}

void iconMicrophone(Canvas& c, float cx, float cy, float size) {
    const float s = size;
    line(c, {cx + s * 0.02f, cy - s * 0.02f}, {cx + s * 0.26f, cy + s * 0.4f}, s * 0.11f,
         pal::creamDim, pal::ink);
    circle(c, cx - s * 0.06f, cy - s * 0.16f, s * 0.22f, pal::cream, pal::creamDim);
    for (float d : {-0.1f, 0.0f, 0.1f}) {
        line(c, {cx - s * 0.24f, cy - s * 0.16f + d * s}, {cx + s * 0.12f, cy - s * 0.16f + d * s},
             std::max(1.0f, s * 0.02f), withAlpha(pal::smoke, 0.7f));
    }
}

void iconCredits(Canvas& c, float cx, float cy, float size) {
    const float s = size;
    roundRect(c, Box{cx - s * 0.3f, cy - s * 0.4f, s * 0.6f, s * 0.8f}, s * 0.06f, pal::cream,
              pal::creamDim);
    for (int i = 0; i < 4; ++i) {
        const float y = cy - s * 0.24f + static_cast<float>(i) * s * 0.15f;
        fillRect(c, Box{cx - s * 0.2f, y, (i % 2 ? 0.28f : 0.4f) * s, s * 0.05f},
                 withAlpha(pal::violet, 0.8f));
    }
    star(c, cx + s * 0.26f, cy + s * 0.3f, s * 0.16f, pal::gold);
}

void iconClock(Canvas& c, float cx, float cy, float size, Color color) {
    const float r = size * 0.42f;
    circle(c, cx, cy, r, withAlpha(pal::ink, 0.6f), withAlpha(pal::ink, 0.6f));
    ring(c, cx, cy, r, size * 0.08f, color);
    fillRect(c, Box{cx - size * 0.08f, cy - r - size * 0.14f, size * 0.16f, size * 0.08f}, color);
    line(c, {cx, cy}, {cx, cy - r * 0.62f}, size * 0.07f, color);
    line(c, {cx, cy}, {cx + r * 0.48f, cy + r * 0.2f}, size * 0.07f, color);
}

void iconCheck(Canvas& c, float cx, float cy, float size, Color color) {
    const float s = size, w = s * 0.14f;
    line(c, {cx - s * 0.3f, cy + s * 0.02f}, {cx - s * 0.08f, cy + s * 0.24f}, w, color);
    line(c, {cx - s * 0.12f, cy + s * 0.26f}, {cx + s * 0.32f, cy - s * 0.26f}, w, color);
}

// A gear: the settings.
void iconGear(Canvas& c, float cx, float cy, float size, Color color) {
    const float r = size * 0.30f;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / kTeeth;
        const float dx = std::cos(a), dy = std::sin(a);
        line(c, {cx + dx * r * 0.8f, cy + dy * r * 0.8f},
             {cx + dx * r * 1.42f, cy + dy * r * 1.42f}, size * 0.16f, color);
    }
    ring(c, cx, cy, r, size * 0.14f, color);
    circle(c, cx, cy, r * 0.45f, withAlpha(pal::ink, 0.7f), withAlpha(pal::ink, 0.7f));
}

// A rounded badge holding a letter: the link buttons of the band and club pages.
void iconBadge(Canvas& c, float cx, float cy, float size, std::string_view letter) {
    const Box b{cx - size * 0.42f, cy - size * 0.42f, size * 0.84f, size * 0.84f};
    roundRect(c, b, size * 0.18f, pal::cream, pal::creamDim);
    c.text(letter, Font::BodyBold, size * 0.62f, pal::violet, b.translated(0, size * 0.02f),
           TextAlign::Center, 0.5f);
}

namespace {
// Every icon a look may name, and how it is drawn centred on (cx, cy).
struct NamedIcon {
    std::string_view name;
    void (*draw)(Canvas& c, float cx, float cy, float size);
};

void iconFlag(Canvas& c, float cx, float cy, float size, bool spain) {
    const Box b{cx - size * 0.48f, cy - size * 0.32f, size * 0.96f, size * 0.64f};
    if (spain) {
        flagSpain(c, b);
    } else {
        flagEnglish(c, b);
    }
}

void iconAmp(Canvas& c, float cx, float cy, float size) {
    roundRect(c, Box{cx - size * 0.4f, cy - size * 0.32f, size * 0.8f, size * 0.64f}, size * 0.08f,
              pal::woodDark, pal::ink);
    circle(c, cx, cy + size * 0.04f, size * 0.22f, mix(pal::ink, pal::smoke, 0.4f), pal::ink);
    for (float dx : {-0.25f, -0.12f, 0.0f}) {
        circle(c, cx + dx * size, cy - size * 0.24f, size * 0.03f, pal::gold, pal::gold);
    }
}

constexpr std::array<NamedIcon, 30> kIcons = {{
    {"fans", [](Canvas& c, float x, float y, float s) { iconFans(c, x, y, s); }},
    {"cash", [](Canvas& c, float x, float y, float s) { iconCoin(c, x, y, s); }},
    {"score", [](Canvas& c, float x, float y, float s) { iconScore(c, x, y, s); }},
    {"star", [](Canvas& c, float x, float y, float s) { iconStar(c, x, y, s); }},
    {"guitar",
     [](Canvas& c, float x, float y, float s) { iconGuitar(c, x, y, s, pal::stageLight); }},
    {"shop", [](Canvas& c, float x, float y, float s) { iconGuitar(c, x, y, s, pal::stageLight); }},
    {"pick", [](Canvas& c, float x, float y,
                float s) { iconPick(c, x, y, s, pal::goldPale, pal::goldDeep); }},
    {"back", [](Canvas& c, float x, float y, float s) { iconBack(c, x, y, s); }},
    {"close", [](Canvas& c, float x, float y, float s) { iconClose(c, x, y, s); }},
    {"info", [](Canvas& c, float x, float y, float s) { iconInfo(c, x, y, s); }},
    {"lock", [](Canvas& c, float x, float y, float s) { iconLock(c, x, y, s); }},
    {"play", [](Canvas& c, float x, float y, float s) { iconPlay(c, x, y, s); }},
    {"tour", [](Canvas& c, float x, float y, float s) { iconPlay(c, x, y, s); }},
    {"quiz",
     [](Canvas& c, float x, float y, float s) {
         c.text("?", Font::Display, s * 0.9f, pal::cream, Box{x - s / 2, y - s / 2, s, s},
                TextAlign::Center, 0.55f);
     }},
    {"amp", iconAmp},
    {"clubs",
     [](Canvas& c, float x, float y, float s) { iconStar(c, x, y, s * 0.9f, pal::cream); }},
    {"trophy", [](Canvas& c, float x, float y, float s) { iconTrophy(c, x, y, s); }},
    {"ranking", [](Canvas& c, float x, float y, float s) { iconRanking(c, x, y, s); }},
    {"apps", [](Canvas& c, float x, float y, float s) { iconApps(c, x, y, s); }},
    {"web", [](Canvas& c, float x, float y, float s) { iconApps(c, x, y, s); }},
    {"bands", [](Canvas& c, float x, float y, float s) { iconMicrophone(c, x, y, s); }},
    {"credits", [](Canvas& c, float x, float y, float s) { iconCredits(c, x, y, s); }},
    {"clock", [](Canvas& c, float x, float y, float s) { iconClock(c, x, y, s); }},
    {"check", [](Canvas& c, float x, float y, float s) { iconCheck(c, x, y, s); }},
    {"settings", [](Canvas& c, float x, float y, float s) { iconGear(c, x, y, s, pal::cream); }},
    {"facebook", [](Canvas& c, float x, float y, float s) { iconBadge(c, x, y, s, "f"); }},
    {"twitter", [](Canvas& c, float x, float y, float s) { iconBadge(c, x, y, s, "t"); }},
    {"bio", [](Canvas& c, float x, float y, float s) { iconBadge(c, x, y, s, "b"); }},
    {"flag.es", [](Canvas& c, float x, float y, float s) { iconFlag(c, x, y, s, true); }},
    {"flag.en", [](Canvas& c, float x, float y, float s) { iconFlag(c, x, y, s, false); }},
}};

const NamedIcon* findIcon(std::string_view name) {
    for (const NamedIcon& icon : kIcons) {
        if (icon.name == name) return &icon;
    }
    return nullptr;
}
}  // namespace

bool isIconName(std::string_view name) {
    return findIcon(name) != nullptr;
}

bool iconByName(Canvas& c, std::string_view name, float cx, float cy, float size) {
    const NamedIcon* icon = findIcon(name);
    if (icon == nullptr) return false;
    icon->draw(c, cx, cy, size);
    return true;
}

}  // namespace gira::art
