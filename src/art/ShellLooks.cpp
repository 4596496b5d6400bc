/*
 * Draws the pictures of the menu screens from canvas primitives, laying each one out from the box
 * it is given. The free functions keep nothing between calls: movement comes from the time or
 * frame number passed in. Later shapes cover earlier ones, so the order of calls inside a function
 * is part of the picture. Page texts go through pageParts both when drawn and when measured, and
 * infoBoard sizes its board from that measurement. slideOffset turns a frame into a distance, and
 * OffsetCanvas can shift whole drawings by such a distance before handing them to the canvas it
 * wraps.
 */
#include "art/ShellLooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "art/Icons.h"
#include "art/Scenes.h"
#include "art/ScreenPainter.h"
#include "art/Type.h"
#include "art/Widgets.h"
#include "platform/TextLayout.h"

namespace gira::art {

namespace {
constexpr float kPi = 3.14159265358979f;

// Cuts at the first separator and drops it; any later separators stay in the second part. Without
// a separator the whole text comes first and the second part is empty. Both parts are views into
// the caller's text, so they must not outlive it.
std::pair<std::string_view, std::string_view> splitAt(std::string_view s, char sep) {
    const auto at = s.find(sep);
    if (at == std::string_view::npos) return {s, {}};
    return {s.substr(0, at), s.substr(at + 1)};
}

// Rises quickly and then settles: 0.5 gives 1 - 0.125 = 0.875. It doesn't limit p, so the caller
// keeps it within 0..1.
float easeOutCubic(float p) {
    return 1 - (1 - p) * (1 - p) * (1 - p);
}
}  // namespace

namespace {
// Where a page's heading and body go in its box.
struct PageParts {
    // A view into the text given to pageParts, unlike the body, which is a copy because it is
    // changed.
    std::string_view head;
    std::string body;  // paragraphs with a blank line's worth of air between them
    Box inner;
    float headSize;
    float lineY;  // the rule under the heading
    Box bodyBox;
    float bodySize;  // the body's size, smaller when the page is long
};

// Works out the layout once for both pageText and pageTextHeight, so a measured page has the same
// sizes and line breaks as the drawn one. Change spacing here rather than in either caller.
PageParts pageParts(Canvas& c, const Box& box, std::string_view text) {
    PageParts p;
    auto [head, rest] = splitAt(text, '\r');
    p.head = head;
    // The extra 16 leaves room for the doubled breaks below; a page with more paragraphs simply
    // makes the string grow.
    p.body.reserve(rest.size() + 16);
    for (char ch : rest) {
        p.body += ch;
        if (ch == '\r') p.body += '\r';
    }
    // Padding of 26 at each side and 22 above and below. pageTextHeight adds the same 22 under the
    // text, so the two must change together.
    p.inner = Box{box.x + 26, box.y + 22, box.w - 52, box.h - 44};
    p.headSize = fitSize(c, head, Font::Display, type::heading, p.inner.w);
    p.lineY = p.inner.y + p.headSize + 12;
    // The body takes what the heading leaves. With a box at y 0 and 200 high and a heading of size
    // 30, the inner box runs from 22 to 178, the rule lies at 64 and the body gets 80 to 178.
    p.bodyBox = Box{p.inner.x, p.lineY + 16, p.inner.w, p.inner.bottom() - p.lineY - 16};
    p.bodySize =
        p.body.empty() ? type::body : fitBlock(c, p.body, Font::Body, type::body, p.bodyBox);
    return p;
}
}  // namespace

void pageText(Canvas& c, const Box& box, std::string_view text) {
    if (text.empty()) return;
    const PageParts p = pageParts(c, box, text);
    // The heading's box is 6 taller than its type size, which still leaves 6 clear above the rule.
    shadowedText(c, p.head, Font::Display, p.headSize, pal::goldPale,
                 Box{p.inner.x, p.inner.y, p.inner.w, p.headSize + 6}, TextAlign::Left, 0.0f);
    hGradientRect(c, Box{p.inner.x, p.lineY, p.inner.w * 0.6f, 2}, withAlpha(pal::stageLight, 0.8f),
                  withAlpha(pal::stageLight, 0));
    // A page with a heading alone still gets its rule.
    if (p.body.empty()) return;
    bodyText(c, p.body, p.bodyBox, p.bodySize, TextAlign::Left, 0.0f);
}

float pageTextHeight(Canvas& c, const Box& box, std::string_view text) {
    if (text.empty()) return 0;
    // The full box height matters even when only measuring, because the body's size is fitted to
    // it.
    const PageParts p = pageParts(c, box, text);
    // Without a body the content ends at the underside of the 2 thick rule.
    float bottom = p.lineY + 2;
    if (!p.body.empty()) {
        // Wraps with the very font and size the body was fitted to; another size would break the
        // lines elsewhere and give a wrong count.
        const auto lines = layoutLines(p.body, p.bodyBox.w, [&](std::string_view line) {
            return c.textWidth(line, Font::Body, p.bodySize);
        });
        bottom =
            p.bodyBox.y + static_cast<float>(lines.size()) * c.lineHeight(Font::Body, p.bodySize);
    }
    // Adds the bottom padding, then takes off the box's top to turn a stage position into a
    // height.
    return bottom + 22 - box.y;
}

Box infoBoard(Canvas& c, const Control& panel) {
    float bottom = 0;
    for (const auto& child : panel.children()) {
        if (child->look != "text.page" || !child->presentInParent()) continue;
        // The lowest page end wins when several pages are shown. This is a stage position, not a
        // height, so b.y is taken off later.
        bottom = std::max(bottom, child->box.y + pageTextHeight(c, child->box, shownText(*child)));
    }
    const Box& b = panel.box;
    // With no shown page to measure, the board keeps its whole box.
    if (bottom <= 0) return b;
    constexpr float kSignature = 56, kLeast = 220;
    // The inner min keeps the lower limit from passing the upper one, which std::clamp requires,
    // when the panel is under 220 high. For a panel at y 100 and 600 high with text ending at 400,
    // h is 400 + 56 - 100 = 356 and the board starts at 100 + 244 * 0.4 = 197.6.
    const float h = std::clamp(bottom + kSignature - b.y, std::min(kLeast, b.h), b.h);
    // A short card sits a little above the middle of the room it has, as a page is read.
    return Box{b.x, b.y + (b.h - h) * 0.4f, b.w, h};
}

// Lays the row out from the right: tick slot, fan count, fans icon, and the name in what remains.
void achievementRow(Canvas& c, const Box& b, std::string_view text) {
    auto [name, fans] = splitAt(text, '\t');
    roundRect(c, b, 12, withAlpha(pal::violet, 0.42f), withAlpha(pal::nightTop, 0.55f));
    roundRectLine(c, b, 12, 1.2f, withAlpha(pal::violetLight, 0.45f));
    // The slot's diameter follows the row's height: a row 60 high gets a slot of 52, centred 32 in
    // from the right edge.
    const float slot = b.h - 8;
    const float sx = b.right() - 4 - slot / 2 - 2, sy = b.y + b.h / 2;
    circle(c, sx, sy, slot / 2, withAlpha(pal::ink, 0.7f), withAlpha(pal::ink, 0.5f));
    ring(c, sx, sy, slot / 2, 2, withAlpha(pal::violetLight, 0.7f));
    const float fansRight = sx - slot / 2 - 14, fansW = 62;
    // The 34 keeps the name clear of the fans icon, which is centred 14 left of the count. That
    // room is held back even when the row has no count, so names line up down the list.
    const Box nameBox{b.x + 16, b.y, fansRight - fansW - 34 - b.x - 16, b.h};
    shadowedText(c, name, Font::Body, fitSize(c, name, Font::Body, type::body, nameBox.w),
                 pal::cream, nameBox, TextAlign::Left, 0.5f);
    if (!fans.empty()) {
        iconFans(c, fansRight - fansW - 14, sy, 26, pal::creamDim);
        shadowedText(c, fans, Font::BodyBold, type::body, pal::goldPale,
                     Box{fansRight - fansW, b.y, fansW, b.h}, TextAlign::Right, 0.5f);
    }
}

void tickMark(Canvas& c, const Box& b) {
    // Half the shorter side, so the mark stays round and centred in a box that isn't square.
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2, r = std::min(b.w, b.h) / 2;
    // The dark disc 2 lower shows as a rim under the bright one and must be drawn first.
    circle(c, cx, cy + 2, r, pal::goldDeep, pal::goldDeep);
    circle(c, cx, cy, r, pal::goldPale, pal::gold);
    iconCheck(c, cx, cy, r * 1.7f, pal::woodDark);
}

void rankName(Canvas& c, const Box& b, std::string_view name) {
    // The plate reaches 128 past the right edge of the name's box, and rankScore draws no plate of
    // its own. A score placed in that stretch has to be drawn after the name, or the plate would
    // tint it.
    roundRect(c, Box{b.x - 6, b.y + 6, b.w + 134, b.h - 12}, 12, withAlpha(pal::violet, 0.35f),
              withAlpha(pal::nightTop, 0.45f));
    const Box t{b.x + 8, b.y, b.w - 12, b.h};
    // An empty place keeps its plate and shows a faint dash instead of a name.
    if (name.empty()) {
        c.text("\u2014", Font::Body, type::body, withAlpha(pal::creamDim, 0.5f), t, TextAlign::Left,
               0.5f);
        return;
    }
    // The fitted line carries its own text as well as a size; draw that text, since the size
    // belongs to it.
    const FittedLine line = fitLine(c, name, Font::BodyBold, type::body + 2, t.w);
    shadowedText(c, line.text, Font::BodyBold, line.size, pal::cream, t, TextAlign::Left, 0.5f);
}

void rankScore(Canvas& c, const Box& b, std::string_view score) {
    const Box t{b.x, b.y, b.w - 12, b.h};
    const FittedLine line = fitLine(c, score, Font::BodyBold, type::body + 4, t.w, 0.3f);
    shadowedText(c, line.text, Font::BodyBold, line.size, pal::goldPale, t, TextAlign::Right, 0.5f);
}

void questionBoard(Canvas& c, const Box& b, std::string_view text) {
    panelBoard(c, b);
    // The text is fitted to the padded box, not the board, so long questions stay off the board's
    // edge.
    const Box inner{b.x + 22, b.y + 14, b.w - 44, b.h - 28};
    shadowedText(c, text, Font::BodyBold, fitBlock(c, text, Font::BodyBold, type::body + 3, inner),
                 pal::cream, inner, TextAlign::Center, 0.5f);
}

void answerFace(Canvas& c, const Box& b, int frame, double t) {
    // Corners are 18 until the box is lower than 46.8, then shrink with it: a height of 39 gives
    // 15. answerPress repeats this formula so that its darkening has the same outline.
    const float r = std::min(18.0f, b.h / 2.6f);
    Color top = pal::buttonTop, bottom = pal::buttonBottom, edge = pal::buttonEdge;
    if (frame == 2) {
        top = rgba(60, 170, 110), bottom = rgba(24, 100, 64), edge = pal::good;
    } else if (frame == 3) {
        top = rgba(190, 56, 76), bottom = rgba(110, 22, 44), edge = pal::bad;
    }
    // A marked answer swaps its drop shadow for a halo in its edge colour.
    if (frame >= 2) {
        // Swings between 0.5 and 1, so the halo dims to half its strength but never goes out.
        const float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(t) * 6.0f);
        halo(c, roundRectOutline(b, r), {b.x + b.w / 2, b.y + b.h / 2}, 14,
             withAlpha(edge, 0.55f * pulse));
    } else {
        dropShadow(c, b, r, 8, 5, 0.45f);
    }
    // The ink base sits 4 lower and shows as the button's thickness once the face covers the rest.
    roundRect(c, b.translated(0, 4), r, pal::ink, pal::ink);
    roundRect(c, b, r, top, bottom);
    // A gloss over the upper part, inset by 4 at the sides, with the corner radius reduced by the
    // same 4.
    roundRect(c, Box{b.x + 4, b.y + 3, b.w - 8, b.h * 0.44f}, r - 4, withAlpha(pal::cream, 0.18f),
              withAlpha(pal::cream, 0.02f));
    roundRectLine(c, b, r, 2, withAlpha(edge, 0.9f));
    const float mx = b.right() - 34, my = b.y + b.h / 2;
    if (frame == 2) iconCheck(c, mx, my, 40, pal::cream);
    if (frame == 3) iconClose(c, mx, my, 40, pal::cream);
}

void answerText(Canvas& c, const Box& b, std::string_view text) {
    // The size that suits the box's width is the starting size for the block fit, which then also
    // takes the height into account.
    const float size = fitSize(c, text, Font::BodyBold, type::body + 2, b.w);
    shadowedText(c, text, Font::BodyBold, fitBlock(c, text, Font::BodyBold, size, b), pal::cream, b,
                 TextAlign::Center, 0.5f);
}

void answerPress(Canvas& c, const Box& b, bool pressed) {
    if (pressed)
        roundRect(c, b, std::min(18.0f, b.h / 2.6f), withAlpha(pal::ink, 0.35f),
                  withAlpha(pal::ink, 0.45f));
}

namespace {
Color guitarColour(int number) {
    switch (number) {
        case 1:
            return rgba(176, 110, 60);  // Garage: plain wood
        case 2:
            return pal::violetLight;  // Talent
        case 3:
            return pal::cream;  // Famous
        case 4:
            return pal::gold;  // Star
        // Any number outside 1 to 4 lands here, not just 5.
        default:
            return pal::stageLight;  // Supernova
    }
}
}  // namespace

void guitarArt(Canvas& c, float cx, float cy, float size, int number, double t) {
    const Color body = guitarColour(number);
    glow(c, cx, cy, size * 0.55f, size * 0.5f, withAlpha(body, number >= 4 ? 0.35f : 0.2f));
    if (number == 5) {
        for (int i = 0; i < 6; ++i) {
            // Six stars 60 degrees apart on a flattened ring, turning with t. They are drawn
            // before the guitar, so it covers those that pass behind it.
            const float a = static_cast<float>(t) * 0.4f + static_cast<float>(i) * kPi / 3;
            star(c, cx + std::cos(a) * size * 0.46f, cy + std::sin(a) * size * 0.36f, size * 0.04f,
                 pal::goldPale);
        }
    }
    iconGuitar(c, cx, cy, size, body, -35);
    // Comes after the guitar so that the star lies on its body.
    if (number == 4) star(c, cx + size * 0.1f, cy + size * 0.12f, size * 0.06f, pal::woodDark);
}

// The name and detail are placed here, beside the guitar, so the button itself is drawn with an
// empty caption.
void guitarButton(Canvas& c, const Box& b, std::string_view caption, int number, bool pressed) {
    button(c, b, {}, pressed);
    // Guitar and text both hang on this shifted box, so they move down together by 3 while
    // pressed.
    const Box face = b.translated(0, pressed ? 3.0f : 0.0f);
    const float s = face.h * 0.9f;
    // A fixed time of 0 keeps guitar 5's stars still in the list.
    guitarArt(c, face.x + 18 + s / 2, face.y + face.h / 2, s, number, 0);
    auto [name, detail] = splitAt(caption, '\r');
    // The text starts 34 plus the guitar's size from the left and ends 16 before the right edge.
    // For a face 80 high the guitar is 72, so the text starts at 106.
    const Box text{face.x + s + 34, face.y + 6, face.w - s - 50, face.h - 12};
    const float size = std::min(type::caption + 2, face.h * 0.42f);
    // With a detail the name takes the upper 56% and the detail the next 40%; alone, the name is
    // centred in the full height.
    captionText(c, name, Box{text.x, text.y, text.w, detail.empty() ? text.h : text.h * 0.56f},
                size);
    if (!detail.empty()) {
        shadowedText(c, detail, Font::BodyBold, type::bodySmall + 1, pal::goldPale,
                     Box{text.x, text.y + text.h * 0.56f, text.w, text.h * 0.4f}, TextAlign::Center,
                     0.4f);
    }
}

void guitarPanel(Canvas& c, const Box& b, int number, double t) {
    panelBoard(c, b);
    // The picture's height is fixed at 190 whatever the board's height, so whatever goes below it
    // can count on starting at the same place.
    const Box art{b.x + 20, b.y + 16, b.w - 40, 190};
    roundRect(c, art, 16, withAlpha(pal::ink, 0.45f), withAlpha(pal::violet, 0.25f));
    glow(c, art.x + art.w / 2, art.bottom(), art.w * 0.45f, 30, withAlpha(pal::stageLight, 0.25f));
    guitarArt(c, art.x + art.w / 2, art.y + art.h / 2, 210, number, t);
}

void buyPanel(Canvas& c, const Box& b) {
    roundRect(c, b, 20, withAlpha(pal::ink, 0.5f), withAlpha(pal::nightTop, 0.6f));
    roundRectLine(c, b, 20, 2, withAlpha(pal::gold, 0.6f));
}

void ownedPanel(Canvas& c, const Box& b) {
    dropShadow(c, b, 20, 10, 6, 0.45f);
    roundRect(c, b, 20, rgba(50, 110, 80), rgba(20, 60, 44));
    roundRectLine(c, b, 20, 2, withAlpha(pal::good, 0.9f));
    // The tick is 56% of the panel's height across: a panel 100 high gives a radius of 28 and a
    // mark of 56.
    const float r = b.h * 0.28f;
    tickMark(c, Box{b.x + 22, b.y + b.h / 2 - r, 2 * r, 2 * r});
}

void quizArt(Canvas& c, const Box& b, double t) {
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2, r = std::min(b.w, b.h) * 0.4f;
    glow(c, cx, cy, r * 1.3f, r * 1.3f, withAlpha(pal::stageLight, 0.22f));
    // A speech bubble with its tail, a big question mark and notes around it.
    std::vector<Pt> tail = {{cx - r * 0.5f, cy + r * 0.6f},
                            {cx - r * 0.75f, cy + r * 1.1f},
                            {cx - r * 0.05f, cy + r * 0.78f}};
    // The tail goes first so that the round bubble hides where they join.
    polygon(c, tail, {cx - r * 0.4f, cy + r * 0.8f}, pal::violet);
    circle(c, cx, cy, r, pal::violetLight, pal::violet);
    ring(c, cx, cy, r, 4, withAlpha(pal::cream, 0.8f));
    // The same mark in ink, 4 lower, serves as the shadow of the cream one drawn over it.
    c.text("?", Font::Display, r * 1.5f, pal::ink, Box{cx - r, cy - r + 4, 2 * r, 2 * r},
           TextAlign::Center, 0.5f);
    c.text("?", Font::Display, r * 1.5f, pal::cream, Box{cx - r, cy - r, 2 * r, 2 * r},
           TextAlign::Center, 0.5f);
    // Added to one note and taken from the other, so that they bob in opposite directions.
    const float bob = 5 * std::sin(static_cast<float>(t) * 2);
    iconScore(c, cx + r * 1.0f, cy - r * 0.8f + bob, r * 0.55f, pal::goldPale);
    iconScore(c, cx - r * 1.05f, cy - r * 0.3f - bob, r * 0.4f, pal::creamDim);
    star(c, cx + r * 0.95f, cy + r * 0.7f, r * 0.12f, pal::gold);
}

void bandsArt(Canvas& c, const Box& b, double t) {
    const float cx = b.x + b.w / 2, s = std::min(b.w, b.h);
    lightBeam(c, {cx, b.y - 10}, {cx, b.bottom()}, 10, b.w * 0.8f,
              withAlpha(pal::stageLight, 0.18f));
    ellipse(c, cx, b.bottom() - s * 0.08f, b.w * 0.42f, s * 0.08f, withAlpha(pal::stageLight, 0.3f),
            withAlpha(pal::stageLight, 0));
    // The guitar rocks 2 degrees either way around its tilt of -25.
    const float sway = 2 * std::sin(static_cast<float>(t) * 1.5f);
    iconGuitar(c, cx - s * 0.24f, b.y + b.h * 0.52f, s * 0.8f, pal::stageLightSoft, -25 + sway);
    // A microphone on its stand.
    line(c, {cx + s * 0.26f, b.y + b.h * 0.36f}, {cx + s * 0.26f, b.bottom() - s * 0.08f}, 4,
         pal::creamDim);
    line(c, {cx + s * 0.12f, b.bottom() - s * 0.06f}, {cx + s * 0.4f, b.bottom() - s * 0.06f}, 4,
         pal::creamDim);
    // Drawn after the stand so that the head covers the top of the pole.
    circle(c, cx + s * 0.26f, b.y + b.h * 0.3f, s * 0.09f, pal::cream, pal::creamDim);
    iconScore(c, cx + s * 0.02f, b.y + b.h * 0.2f, s * 0.22f, pal::goldPale);
}

void bandName(Canvas& c, const Box& b, std::string_view name) {
    glow(c, b.x + b.w / 2, b.y + b.h / 2, b.w * 0.5f, b.h * 0.6f,
         withAlpha(pal::stageLight, 0.18f));
    // Starts from the title size or 60% of the box's height, whichever is smaller, then shrinks to
    // the box's width.
    const float size = fitSize(c, name, Font::Display, std::min(type::title + 6, b.h * 0.6f), b.w);
    c.text(name, Font::Display, size, withAlpha(pal::stageLightSoft, 0.4f), b.translated(0, 3),
           TextAlign::Center, 0.5f);
    shadowedText(c, name, Font::Display, size, pal::goldPale, b);
}

void mapBackground(Canvas& c, double t) {
    gradientRect(c, Box{0, 0, kStageWidth, kStageHeight}, pal::nightTop, pal::nightBottom);
    // City blocks seen from above, faint, and a river across the middle.
    for (int i = 0; i < 40; ++i) {
        // The multiply-and-remainder steps scatter the blocks without a random generator, so they
        // land in the same places on every frame. Block 5 has x = 485 % 460 + 4 = 29. Changing a
        // factor rearranges the town.
        const float x = static_cast<float>((i * 97) % 460) + 4;
        const float y = static_cast<float>((i * 151) % 760) + 20;
        const float w = 30 + static_cast<float>((i * 37) % 50);
        const float h = 20 + static_cast<float>((i * 53) % 40);
        roundRect(c, Box{x, y, w, h}, 6, withAlpha(pal::violet, 0.16f),
                  withAlpha(pal::violet, 0.08f));
    }
    std::vector<Pt> river;
    for (int i = 0; i <= 24; ++i) {
        const float x = static_cast<float>(i) * kStageWidth / 24;
        // The river stays between y 430 and 510; its 25 points make 24 short pieces that look like
        // one curve.
        river.push_back({x, 470 + 40 * std::sin(x / 90 + 0.5f)});
    }
    for (std::size_t i = 0; i + 1 < river.size(); ++i) {
        line(c, river[i], river[i + 1], 34, withAlpha(rgba(40, 60, 140), 0.55f));
    }
    // Warm windows twinkling.
    for (int i = 0; i < 24; ++i) {
        const float x = static_cast<float>((i * 173) % 470) + 5;
        const float y = static_cast<float>((i * 89) % 780) + 10;
        // Adding i gives each window its own phase, so they don't all brighten at once. The
        // opacity runs from 0.25 to 0.6.
        const float tw = 0.5f + 0.5f * std::sin(static_cast<float>(t) * 1.3f + i);
        fillRect(c, Box{x, y, 3, 3}, withAlpha(pal::stageLight, 0.25f + 0.35f * tw));
    }
}

void mapRoad(Canvas& c, const std::vector<Pt>& stops) {
    // One stop makes no road, and the steps below rely on there being a last stop.
    if (stops.size() < 2) return;
    // A smooth road: Catmull-Rom through the stops.
    std::vector<Pt> path;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        // The curve needs a neighbour on each side of a stretch; at the road's ends the end stop
        // stands in for the missing one.
        const Pt p0 = stops[i == 0 ? 0 : i - 1], p1 = stops[i], p2 = stops[i + 1];
        const Pt p3 = stops[std::min(i + 2, stops.size() - 1)];
        // Twelve points per stretch with u from 0 to 11/12. The stretch's end is left out because
        // the next stretch starts with it, so three stops give 24 points plus the last stop.
        for (int k = 0; k < 12; ++k) {
            const float u = static_cast<float>(k) / 12, u2 = u * u, u3 = u2 * u;
            // At u = 0 this gives b exactly, which is why the road passes through the gates'
            // centres. Halfway with 0, 0, 10, 10 it gives 0.5 * (5 + 7.5 - 2.5) = 5.
            auto cr = [&](float a, float b, float cc, float d) {
                return 0.5f * (2 * b + (-a + cc) * u + (2 * a - 5 * b + 4 * cc - d) * u2 +
                               (-a + 3 * b - 3 * cc + d) * u3);
            };
            path.push_back({cr(p0.x, p1.x, p2.x, p3.x), cr(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    path.push_back(stops.back());
    // The whole dark road is laid before the lighter, narrower one, leaving an edge of 4 on each
    // side. In a single loop each dark piece would overlap the light end of the piece before it.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        line(c, path[i], path[i + 1], 34, rgba(18, 12, 36));
    }
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        line(c, path[i], path[i + 1], 26, rgba(70, 56, 100));
    }
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {  // dashed centre line
        line(c, path[i], path[i + 1], 3, withAlpha(pal::goldPale, 0.7f));
    }
}

// Builds a gate from the ground up: glow, shadow, disc, number, then a badge for its state.
void gate(Canvas& c, const Box& b, std::string_view number, GateLook look, bool pressed, double t) {
    const float sink = pressed ? 3.0f : 0.0f;
    // The press moves cy, so the disc, number and badge sink together while the ground shadow,
    // placed from the box's bottom, stays put.
    const float cx = b.x + b.w / 2, cy = b.y + b.h / 2 + sink, r = std::min(b.w, b.h) / 2 - 4;
    Color top = pal::buttonTop, bottom = pal::buttonBottom, edge = pal::buttonEdge;
    if (look == GateLook::Locked) {
        top = rgba(70, 62, 96), bottom = rgba(40, 34, 60), edge = rgba(120, 110, 150);
    } else if (look == GateLook::Done) {
        top = pal::goldPale, bottom = pal::goldDeep, edge = pal::gold;
    }
    if (look == GateLook::Open) {
        // Runs from 0.2 to 1, so the gate that can be played always keeps some glow.
        const float pulse = 0.6f + 0.4f * std::sin(static_cast<float>(t) * 4);
        glow(c, cx, cy, r * 1.5f, r * 1.5f, withAlpha(pal::stageLight, 0.35f * pulse));
    }
    ellipse(c, cx, b.bottom() - 2, r * 0.9f, r * 0.22f, withAlpha(pal::ink, 0.6f),
            withAlpha(pal::ink, 0));
    circle(c, cx, cy + 5, r, pal::ink, pal::ink);
    circle(c, cx, cy, r, top, bottom);
    ring(c, cx, cy, r, 3, withAlpha(edge, 0.95f));
    // A finished gate has a pale gold face, so its number is dark instead of cream.
    const Color ink = look == GateLook::Done ? pal::woodDark : pal::cream;
    c.text(number, Font::Display, r * 0.95f, withAlpha(ink, look == GateLook::Locked ? 0.6f : 1),
           Box{cx - r, cy - r - 2, 2 * r, 2 * r}, TextAlign::Center, 0.5f);
    // The badge overlaps the disc's lower right. In a box of 80 by 80 the disc's radius is 36 and
    // the badge's about 13, centred 25 right and 22 down.
    const float bx = cx + r * 0.7f, by = cy + r * 0.62f, br = r * 0.36f;
    if (look == GateLook::Locked) {
        circle(c, bx, by, br, pal::nightMid, pal::ink);
        iconLock(c, bx, by, br * 1.6f, pal::creamDim);
    } else if (look == GateLook::Done) {
        circle(c, bx, by, br, pal::violet, pal::nightMid);
        iconStar(c, bx, by, br * 1.5f, pal::gold);
    } else {
        circle(c, bx, by, br, pal::stageLight, pal::stageLightSoft);
        iconPlay(c, bx, by, br * 1.5f, pal::woodDark);
    }
}

void offerCard(Canvas& c, const Box& b) {
    // A dim over the map, then the contract: a lit board with a gold header strip.
    dropShadow(c, b, 24, 22, 12, 0.7f);
    roundRect(c, b, 24, rgba(58, 38, 104, 250), rgba(26, 18, 56, 252));
    roundRectLine(c, b, 24, 2.5f, withAlpha(pal::gold, 0.85f));
    // Inset by 2 with a radius of 22 against the card's 24, so its upper corners run parallel to
    // the card's edge.
    const Box strip{b.x + 2, b.y + 2, b.w - 4, 54};
    roundRect(c, strip, 22, withAlpha(pal::gold, 0.3f), withAlpha(pal::gold, 0.05f));
    // Three stars 36 apart around the card's middle, the centre one larger.
    for (int i = 0; i < 3; ++i) {
        star(c, b.x + b.w / 2 + (static_cast<float>(i) - 1) * 36, b.y + 28, i == 1 ? 14 : 10,
             pal::gold);
    }
    iconPick(c, b.x + 40, b.y + 30, 34, pal::goldPale, pal::goldDeep);
    iconPick(c, b.right() - 40, b.y + 30, 34, pal::goldPale, pal::goldDeep);
}

void offerButton(Canvas& c, const Box& b, bool accept, bool pressed) {
    button(c, b, {}, pressed, accept ? ButtonStyle::Gold : ButtonStyle::Primary);
}

float slideOffset(double frame, const Box& box) {
    // Measured from the box's top, so panels higher on the stage travel further and each ends 20
    // beyond the edge.
    const float below = kStageHeight - box.y + 20;  // fully under the stage's bottom edge
    float shown;                                    // 0 off view .. 1 in place
    if (frame <= 1) {
        shown = 0;
    } else if (frame <= 8) {
        // Frames 1 to 8 bring the panel in. At 4.5, shown is 0.5, the easing makes it 0.875, and
        // an eighth of the distance is left.
        shown = static_cast<float>(frame - 1) / 7;
    } else {
        // Frames 8 to 14 take it out, and later frames are held at 14. At frame 11 shown is again
        // 0.5.
        shown = 1 - static_cast<float>(std::min(frame, 14.0) - 8) / 6;
    }
    // The same curve serves both ways: coming in the panel slows into place, and going out it
    // starts slowly and speeds up, because shown then runs backwards.
    return (1 - easeOutCubic(std::clamp(shown, 0.0f, 1.0f))) * below;
}

void OffsetCanvas::triangles(const Vertex* vertices, std::size_t count) {
    // The incoming vertices are const, so they are moved in a copy. The buffer is a member so that
    // its storage is reused by later calls; its contents are replaced each time.
    buffer_.assign(vertices, vertices + count);
    for (auto& v : buffer_) {
        v.x += dx_;
        v.y += dy_;
    }
    inner_.triangles(buffer_.data(), buffer_.size());
}

void OffsetCanvas::text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
                        TextAlign align, float vAlign) {
    // Only the box moves; size and alignment pass through, so text keeps its layout and shifts by
    // the same amount as the triangles.
    inner_.text(utf8, font, sizePx, color, box.translated(dx_, dy_), align, vAlign);
}

}  // namespace gira::art
