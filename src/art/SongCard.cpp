/*
 * Paints a level's intro and a band's page picture from one look, which themeOf finds from the
 * level key as three colours and a motif. songIntroArt fills the whole stage with the gradient,
 * motif, light beams and countdown, so it has to be drawn before songCardText lays the board and
 * its lines on top. Both take the intro's progress p for what happens once and the running time t
 * for what loops. bandPicture reuses the same motif code by drawing through WindowCanvas, which
 * scales a slice of the stage into the picture's box. No state is kept between calls, so a frame
 * depends only on its arguments.
 */
#include "art/SongCard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/Palette.h"
#include "art/Type.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {
constexpr float W = kStageWidth, H = kStageHeight;
constexpr float kPi = 3.14159265f;

// The record's motifs, and the club's own for a stage that is no level's.
enum class Motif { Checker, Rays, Sunset, Bolts, Sky, Splatter, Club };

// Each band's look: two colours of its own beside the night palette, and a motif from its style.
struct Theme {
    // top and bottom run down the background gradient; accent colours the beams, rays, glows and
    // the countdown ring.
    Color top, bottom, accent;
    Motif motif;
};

// Club has no counterpart in CardMotif, so it is what a value outside the listed cases falls
// through to. A new card motif needs a case here, in motif() and in motifFocusY().
Motif motifOf(CardMotif motif) {
    switch (motif) {
        case CardMotif::Checker:
            return Motif::Checker;
        case CardMotif::Rays:
            return Motif::Rays;
        case CardMotif::Sunset:
            return Motif::Sunset;
        case CardMotif::Bolts:
            return Motif::Bolts;
        case CardMotif::Sky:
            return Motif::Sky;
        case CardMotif::Splatter:
            return Motif::Splatter;
    }
    return Motif::Club;
}

Color colorOf(Rgb c) {
    return rgba(c.r, c.g, c.b);
}

// The level's card theme as its record gives it; the club's night look for any other key.
Theme themeOf(std::string_view key) {
    // A null level means the key is unknown. The colours are copied out, so the Theme does not
    // depend on the record afterwards.
    if (const LevelInfo* level = levelByKey(key)) {
        const CardTheme& t = level->cardTheme;
        return {colorOf(t.top), colorOf(t.bottom), colorOf(t.accent), motifOf(t.motif)};
    }
    return {pal::nightTop, pal::nightBottom, pal::stageLight, Motif::Club};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Runs from 0 at p = 0 to 1 at p = 1, but overshoots to about 1.10 near p = 0.58 before settling.
// Callers get a small bounce from this and must not use the result as an alpha.
float easeOutBack(float p) {
    const float s = 1.7f;
    const float q = p - 1;
    return 1 + q * q * ((s + 1) * q + s);
}

// A band of two rows, each h / 2 tall, with squares h wide. A negative offset scrolls it to the
// left.
void checker(Canvas& c, float y, float h, float offset, Color light, float alpha) {
    Mesh m;
    const float step = h;
    // The pattern repeats every two squares, so the offset is wrapped to that length: with h = 44
    // the start moves within 88 pixels. Starting two squares early keeps the left edge covered for
    // either sign of offset.
    for (float x = -step * 2 + std::fmod(offset, step * 2); x < W; x += step) {
        // The column number is taken with the scroll removed, so a square keeps its colour while
        // it moves and does not flip when the start wraps.
        const int k = static_cast<int>(std::floor((x - offset) / step));
        for (int row = 0; row < 2; ++row) {
            const bool lightSquare = ((k + row) & 1) == 0;
            const Color col =
                lightSquare ? withAlpha(light, alpha) : withAlpha(pal::ink, alpha + 0.2f);
            const float yy = y + row * step / 2;
            m.quad({x, yy}, col, {x + step, yy}, col, {x + step, yy + step / 2}, col,
                   {x, yy + step / 2}, col);
        }
    }
    m.draw(c);
}

// Each wedge fills half of its share of the circle: 18 rays stand 20 degrees apart and are 10
// degrees wide. They fade to nothing at the radius r.
void rays(Canvas& c, float cx, float cy, int count, float turn, Color col) {
    Mesh m;
    const float r = 900;
    for (int i = 0; i < count; ++i) {
        const float a0 = turn + i * 2 * kPi / count;
        const float a1 = a0 + kPi / count;
        m.tri({cx, cy}, col, {cx + r * std::cos(a0), cy + r * std::sin(a0)}, withAlpha(col, 0),
              {cx + r * std::cos(a1), cy + r * std::sin(a1)}, withAlpha(col, 0));
    }
    m.draw(c);
}

void bolt(Canvas& c, float x, float y, float s, Color col) {
    const std::vector<Pt> pts = {{x, y},
                                 {x + 0.55f * s, y},
                                 {x + 0.3f * s, y + 0.8f * s},
                                 {x + 0.7f * s, y + 0.8f * s},
                                 {x + 0.05f * s, y + 2.0f * s},
                                 {x + 0.2f * s, y + 1.1f * s},
                                 {x - 0.15f * s, y + 1.1f * s}};
    // Not convex: drawn as two fans about points inside each half.
    polygon(c, {pts[0], pts[1], pts[2], pts[5], pts[6]}, {x + 0.2f * s, y + 0.6f * s}, col);
    // The two pieces share only the edge from pts[2] to pts[5]. Since the colour is usually
    // translucent, overlapping pieces would show as a denser patch.
    polygon(c, {pts[2], pts[3], pts[4], pts[5]}, {x + 0.3f * s, y + 1.05f * s}, col);
}

// Draws over a background already filled with the theme's gradient. Only Sunset uses p; the other
// moving motifs run on t.
void motif(Canvas& c, const Theme& th, float p, double t) {
    const float ft = static_cast<float>(t);
    switch (th.motif) {
        case Motif::Checker:  // ska: the two-tone bands
            checker(c, 88, 44, ft * 30, pal::cream, 0.5f);
            checker(c, 748, 44, -ft * 30, pal::cream, 0.5f);
            break;
        case Motif::Rays:  // jazz: a slow sunburst behind the card
            rays(c, W / 2, 330, 18, ft * 0.15f, withAlpha(th.accent, 0.16f));
            break;
        case Motif::Sunset: {  // a sun sinking into the sand
            // The sun sinks 20 pixels over the intro, and the bars below are placed from cy, so
            // they sink with it.
            const float cy = 360 + 20 * p;
            glow(c, W / 2, cy, 300, 260, withAlpha(th.accent, 0.35f));
            circle(c, W / 2, cy, 150, withAlpha(rgba(255, 200, 110), 0.5f),
                   withAlpha(rgba(255, 110, 90), 0.5f));
            // Bars in the ground colour cut the sun into strips: they grow from 6 to 14 pixels
            // while the gaps between them shrink from 16 to 8.
            for (int i = 0; i < 5; ++i) {
                fillRect(c, Box{0, cy + 30 + i * 22.0f, W, 6.0f + i * 2},
                         withAlpha(th.bottom, 0.9f));
            }
            ellipse(c, 120, 720, 320, 90, rgba(150, 96, 60), rgba(110, 64, 40));
            ellipse(c, 400, 740, 300, 80, rgba(130, 80, 50), rgba(90, 52, 32));
            break;
        }
        case Motif::Bolts: {  // rock: lightning that flickers on the beat
            // Full brightness for the first 12% of each half unit of t, and 0.55 for the rest.
            const float flick = std::fmod(ft * 2.0f, 1.0f) < 0.12f ? 1.0f : 0.55f;
            glow(c, 60, 260, 140, 260, withAlpha(th.accent, 0.25f * flick));
            glow(c, 420, 300, 140, 260, withAlpha(th.accent, 0.25f * flick));
            bolt(c, 36, 40, 80, withAlpha(th.accent, 0.9f * flick));
            bolt(c, 392, 16, 70, withAlpha(pal::goldPale, 0.8f * flick));
            bolt(c, 40, 540, 90, withAlpha(pal::goldPale, 0.7f * flick));
            bolt(c, 380, 560, 84, withAlpha(th.accent, 0.85f * flick));
            break;
        }
        case Motif::Sky: {  // indie: a night sky over the coast
            for (int i = 0; i < 40; ++i) {
                // Fixed multipliers wrapped to the stage scatter the stars without a random
                // source, so each one stays in place from frame to frame. The index also shifts
                // the twinkle's phase, so they do not blink together.
                const float x = std::fmod(i * 137.5f, W);
                const float y = std::fmod(i * 71.3f, 560.0f) + 10;
                const float tw = 0.5f + 0.5f * std::sin(ft * 1.5f + i);
                circle(c, x, y, 1.2f + (i % 3), withAlpha(pal::cream, 0.3f + 0.5f * tw),
                       withAlpha(pal::cream, 0));
            }
            circle(c, 390, 110, 38, rgba(250, 240, 210), rgba(230, 220, 190));
            circle(c, 406, 100, 34, th.top, th.top);  // the crescent's shadow
            ellipse(c, 100, 790, 320, 140, rgba(10, 20, 44), rgba(10, 20, 44));
            ellipse(c, 420, 800, 280, 110, rgba(16, 28, 56), rgba(16, 28, 56));
            break;
        }
        case Motif::Splatter: {  // punk: a torn star splash behind the card
            const float s = 1 + 0.04f * std::sin(ft * 8);
            star(c, W / 2, 360, 300 * s, withAlpha(th.accent, 0.22f), ft * 4);
            star(c, W / 2, 360, 220 * s, withAlpha(rgba(120, 255, 90), 0.14f), -ft * 6 + 20);
            for (int i = 0; i < 6; ++i) {
                const float y = 80 + i * 110.0f;
                line(c, {0, y}, {W, y + 40}, 10, withAlpha(pal::ink, 0.35f));
            }
            break;
        }
        case Motif::Club:
            break;
    }
}

// The countdown ring: 3, 2, 1 over the last 36 ticks, each count popping in.
void countdown(Canvas& c, const Theme& th, float p, std::string_view language) {
    // Progress at which 36 ticks remain. Before it the ring holds a play icon, after it the
    // numbers.
    const float start = 1 - 36 / kIntroTicks;
    const Box ready{0, 590, W, 40};
    const float readyIn = clamp01((p - 0.3f) / 0.1f);
    if (readyIn > 0) {
        const float pulse = 0.75f + 0.25f * std::sin(p * kIntroTicks * 0.5f);
        shadowedText(c, language != "EN" ? "\u00a1PREP\u00c1RATE!" : "GET READY!", Font::Display,
                     type::caption, withAlpha(pal::goldPale, readyIn * pulse), ready);
    }
    const float cx = W / 2, cy = 690, r = 46;
    // A ring filling up towards the start.
    ring(c, cx, cy, r, 6, withAlpha(pal::ink, 0.6f));
    const float fill = clamp01(p);
    // Rounded up so a partly filled segment is drawn too; the min on a1 then ends it at the exact
    // fill. At fill 0.51 that makes 25 segments, the last about half long. Angles start at -kPi /
    // 2, the top, and run clockwise because y grows downwards.
    const int segs = static_cast<int>(std::ceil(fill * 48));
    for (int i = 0; i < segs; ++i) {
        const float a0 = -kPi / 2 + i * 2 * kPi / 48;
        const float a1 = std::min(a0 + 2 * kPi / 48, -kPi / 2 + fill * 2 * kPi);
        line(c, {cx + r * std::cos(a0), cy + r * std::sin(a0)},
             {cx + r * std::cos(a1), cy + r * std::sin(a1)}, 6, th.accent);
    }
    if (p < start) {
        iconPlay(c, cx + 3, cy, 40, withAlpha(pal::cream, 0.85f));
        return;
    }
    const float into = (p - start) / (1 - start) * 3;  // 0..3
    // Each count lasts 12 ticks: with 18 ticks left, into is 1.5 and n is 2. At p = 1 into reaches
    // 3, and the min keeps the number at 1 instead of 0.
    const int n = 3 - std::min(2, static_cast<int>(into));
    const float local = into - std::floor(into);
    // The number starts at 1.5 times its size and settles within the first third of its count, 4
    // ticks.
    const float pop = 1.5f - 0.5f * easeOutBack(clamp01(local * 3));
    glow(c, cx, cy, 90 * pop, 90 * pop, withAlpha(th.accent, 0.45f * (1 - local)));
    shadowedText(c, std::to_string(n), Font::Display, 72 * pop, pal::cream,
                 Box{cx - 80, cy - 60, 160, 120});
}
// A canvas that shows a window of the stage scaled into a box (shapes only: the band pictures
// draw no text through it).
class WindowCanvas final : public Canvas {
  public:
    // One scale, taken from the widths, serves both axes, so shapes keep their proportions. The
    // window needs the same proportions as the target box to fill its height. The inner canvas is
    // held by reference and must outlive this one.
    WindowCanvas(Canvas& inner, const Box& window, const Box& into)
        : inner_(inner), window_(window), into_(into), s_(into.w / window.w) {}
    void triangles(const Vertex* vertices, std::size_t count) override {
        // The caller's vertices are const, so they are moved in a copy; the buffer is a member so
        // its storage can be reused by the next call.
        buffer_.assign(vertices, vertices + count);
        for (auto& v : buffer_) {
            v.x = into_.x + (v.x - window_.x) * s_;
            v.y = into_.y + (v.y - window_.y) * s_;
        }
        inner_.triangles(buffer_.data(), buffer_.size());
    }
    void text(std::string_view, Font, float, Color, const Box&, TextAlign, float) override {}
    float textWidth(std::string_view utf8, Font font, float sizePx) override {
        return inner_.textWidth(utf8, font, sizePx);
    }
    void pushClip(const Box& box) override {
        // Clip boxes arrive in stage coordinates and need the same mapping as the vertices.
        inner_.pushClip(Box{into_.x + (box.x - window_.x) * s_, into_.y + (box.y - window_.y) * s_,
                            box.w * s_, box.h * s_});
    }
    void popClip() override { inner_.popClip(); }

  private:
    Canvas& inner_;
    Box window_, into_;
    float s_;
    std::vector<Vertex> buffer_;
};

// The part of the stage where each motif shows best, as tall as a picture box is for its width.
float motifFocusY(Motif m) {
    switch (m) {
        case Motif::Checker:
            return 230;
        case Motif::Rays:
            return 330;
        case Motif::Sunset:
            return 400;
        case Motif::Bolts:
        case Motif::Sky:
            return 170;
        case Motif::Splatter:
            return 360;
        case Motif::Club:
            break;
    }
    return H / 2;
}
}  // namespace

void bandPicture(Canvas& c, const Box& b, std::string_view levelKey, double t) {
    const Theme th = themeOf(levelKey);
    const float radius = 18;
    dropShadow(c, b, radius, 14, 6, 0.45f);
    roundRect(c, b, radius, th.top, th.bottom);
    // Gives the window the box's proportions: a box half as tall as it is wide shows a slice W / 2
    // high. A box relatively taller than the stage is held to H, and the gradient of the roundRect
    // above shows below the slice.
    const float windowH = H * std::min(1.0f, b.h / b.w * W / H);
    // Centres the slice on the motif's focus but keeps it on the stage: focus 170 with a slice 400
    // high would start at -30 and is moved to 0. The limit of H above keeps the clamp's bounds in
    // order.
    const float top = std::clamp(motifFocusY(th.motif) - windowH / 2, 0.0f, H - windowH);
    c.pushClip(Box{b.x + 3, b.y + 3, b.w - 6, b.h - 6});
    {
        WindowCanvas window(c, Box{0, top, W, windowH}, b);
        gradientRect(window, Box{0, 0, W, H}, th.top, th.bottom);
        // A fixed p of 0.5 holds the sunset halfway, while t still animates the motif.
        motif(window, th, 0.5f, t);
    }
    // The stage the band plays on: their instruments under a light in the band's colour.
    const float cx = b.x + b.w / 2, sz = std::min(b.w, b.h);
    glow(c, cx, b.bottom() - sz * 0.1f, b.w * 0.45f, sz * 0.22f, withAlpha(th.accent, 0.35f));
    const float sway = 2 * std::sin(static_cast<float>(t) * 1.5f);
    iconGuitar(c, cx - sz * 0.22f, b.y + b.h * 0.56f, sz * 0.7f, mix(th.accent, pal::cream, 0.4f),
               -25 + sway);
    line(c, {cx + sz * 0.26f, b.y + b.h * 0.4f}, {cx + sz * 0.26f, b.bottom() - sz * 0.1f}, 4,
         pal::creamDim);
    line(c, {cx + sz * 0.14f, b.bottom() - sz * 0.08f}, {cx + sz * 0.38f, b.bottom() - sz * 0.08f},
         4, pal::creamDim);
    circle(c, cx + sz * 0.26f, b.y + b.h * 0.34f, sz * 0.08f, pal::cream, pal::creamDim);
    c.popClip();
    roundRectLine(c, b, radius, 2.5f, withAlpha(mix(th.accent, pal::panelEdge, 0.4f), 0.9f));
}

std::vector<CardLine> cardLines(std::string_view text) {
    std::vector<CardLine> out;
    std::size_t start = 0;
    // The <= lets an empty text, or one ending in a break, yield a last empty line, so the result
    // is never empty. A "\r\n" pair counts as two breaks with an empty line between them.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Only the first ": " splits, so "Song: A: B" gives the value "A: B".
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            out.push_back({"", std::string(line)});
        } else {
            out.push_back(
                {std::string(line.substr(0, colon)), std::string(line.substr(colon + 2))});
        }
        start = end + 1;
    }
    return out;
}

void songIntroArt(Canvas& c, std::string_view levelKey, float p, double t,
                  std::string_view language) {
    const Theme th = themeOf(levelKey);
    gradientRect(c, Box{0, 0, W, H}, th.top, th.bottom);
    motif(c, th, p, t);
    // Two stage lights sweeping over the card.
    const float sway = std::sin(static_cast<float>(t) * 0.8f) * 60;
    lightBeam(c, {60, -10}, {200 + sway, 560}, 18, 220, withAlpha(th.accent, 0.18f));
    lightBeam(c, {420, -10}, {280 - sway, 560}, 18, 220, withAlpha(pal::cream, 0.12f));
    countdown(c, th, p, language);
}

void songCardText(Canvas& c, const Box& b, std::string_view text, std::string_view levelKey,
                  float p, double t) {
    const Theme th = themeOf(levelKey);
    const std::vector<CardLine> lines = cardLines(text);
    // cardLines returns one empty line for an empty text, so the text itself has to be tested as
    // well.
    if (lines.empty() || text.empty()) return;
    const float ticks = p * kIntroTicks;
    const float in = clamp01(ticks / 8);
    const float inner = b.w - 48;
    // Sizes first, so the card hugs its lines: the band's name biggest, then the song, the club.
    std::vector<float> sizes(lines.size(), 0);
    // These heights must match the steps of y in the drawing loop below: 64 for the tag, then 24
    // for a label, 1.15 times the size for the value and a gap of 14. Three lines at full size
    // make 64 + 116.2 + 88.6 = 268.8.
    float contentH = 64;  // the "Level n" tag and its gap
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const float want = k == 1 ? 68.0f : k == 2 ? 44.0f : 32.0f;
        // fitSize stops at 0.6 of the wanted size, 40.8 for the band's 68, so a very long value
        // can still be wider than inner; shadowedText deals with that when it is drawn. sizes[0]
        // stays 0 because the tag has a fixed size.
        sizes[k] = fitSize(c, lines[k].value, Font::Display, want, inner);
        contentH += 24 + sizes[k] * 1.15f + 14;
    }
    const float cardH = std::min(b.h, contentH + 40);
    // The card: a lit board dropping in.
    const Box card{b.x, b.y + (b.h - cardH) / 2 - 40 * (1 - easeOutBack(in)), b.w, cardH};
    dropShadow(c, card, 22, 18, 8, 0.5f * in);
    roundRect(c, card, 22, withAlpha(mix(th.top, pal::panelTop, 0.5f), 0.82f * in),
              withAlpha(mix(th.bottom, pal::ink, 0.3f), 0.9f * in));
    roundRectLine(c, card, 22, 2.5f, withAlpha(mix(th.accent, pal::panelEdge, 0.5f), in));
    hGradientRect(c, Box{card.x + 30, card.y + 1, card.w / 2 - 30, 3},
                  withAlpha(pal::stageLight, 0), withAlpha(pal::stageLight, 0.8f * in));
    hGradientRect(c, Box{card.x + card.w / 2, card.y + 1, card.w / 2 - 30, 3},
                  withAlpha(pal::stageLight, 0.8f * in), withAlpha(pal::stageLight, 0));

    // Line k comes in 4 ticks after line k-1, sliding from the right.
    auto lineIn = [&](int k) { return clamp01((ticks - 4 - 4.0f * k) / 7); };
    float y = card.y + 22;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const CardLine& line = lines[k];
        const float a = lineIn(static_cast<int>(k));
        // Uses the overshooting ease, so a line slides about 6 pixels past its place to the left
        // before it rests.
        const float dx = 60 * (1 - easeOutBack(a));
        if (k == 0) {  // "Level 1": a gold tag
            // The tag is as wide as its text plus 24 pixels at each end. Only the value is drawn,
            // as this line is expected to have no label.
            const float tw = c.textWidth(line.value, Font::Display, 28) + 48;
            const Box tag{card.x + (card.w - tw) / 2 + dx, y, tw, 46};
            roundRect(c, tag, 23, withAlpha(pal::gold, a), withAlpha(pal::goldDeep, a));
            c.text(line.value, Font::Display, 28, withAlpha(pal::ink, a), tag);
            y += 64;
            continue;
        }
        const bool band = k == 1;
        c.text(line.label, Font::Display, 20, withAlpha(pal::creamDim, a),
               Box{card.x + 20 + dx, y, card.w - 40, 24});
        y += 24;
        const float h = sizes[k] * 1.15f;
        const Box vb{card.x + 24 + dx, y, inner, h};
        if (band) {
            const float shine = 0.8f + 0.2f * std::sin(static_cast<float>(t) * 3);
            glow(c, vb.x + vb.w / 2, vb.y + h / 2, vb.w * 0.5f, h * 0.9f,
                 withAlpha(pal::stageLight, 0.4f * a * shine));
        }
        const Color col = band ? pal::cream : k == 2 ? pal::goldPale : pal::creamDim;
        shadowedText(c, line.value, Font::Display, sizes[k], withAlpha(col, a), vb);
        y += h + 14;
    }
}

}  // namespace gira::art
