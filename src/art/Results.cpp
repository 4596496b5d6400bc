#include "art/Results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/PlayField.h"
#include "art/SongCard.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float easeOut(float p) {
    return 1 - (1 - p) * (1 - p) * (1 - p);
}
// Piece k of the results comes in over its own slice of the entrance.
float stagger(float p, float from, float length = 0.35f) {
    return easeOut(clamp01((p - from) / length));
}

std::vector<long> numbers(std::string_view s) {
    std::vector<long> out;
    const char* at = s.data();
    const char* end = s.data() + s.size();
    while (at < end) {
        while (at < end && *at == ' ') ++at;
        if (at == end) break;
        long v = 0;
        const auto r = std::from_chars(at, end, v);
        if (r.ec != std::errc()) return {};
        out.push_back(v);
        at = r.ptr;
    }
    return out;
}

std::string counted(long value, float p) {
    return std::to_string(static_cast<long>(std::lround(static_cast<double>(value) * p)));
}
}  // namespace

std::optional<LaneStatsFigures> parseLaneStats(std::string_view caption) {
    const std::vector<long> n = numbers(caption);
    if (n.size() != 4) return std::nullopt;
    return LaneStatsFigures{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                            static_cast<int>(n[3])};
}

std::optional<LaneTimingFigures> parseLaneTiming(std::string_view caption) {
    const std::vector<long> n = numbers(caption);
    if (n.size() < 3 || n[0] < 0 || static_cast<std::size_t>(n[0]) != n.size() - 3) {
        return std::nullopt;
    }
    return LaneTimingFigures{static_cast<int>(n[0]), n[1], n[2], {n.begin() + 3, n.end()}};
}

LaneRowParts laneRowParts(const Box& b) {
    // The counts keep the right end; the timing strip and its figures sit before them; the bar
    // of hits takes what is left after the lane's note.
    LaneRowParts r;
    r.wrong = {b.right() - 48, b.y, 44, b.h};
    r.hits = {b.right() - 126, b.y, 66, b.h};
    r.timingText = {r.hits.x - 74, b.y, 70, b.h};
    const float sh = std::max(10.0f, b.h * 0.5f);
    r.strip = {r.timingText.x - 98, b.y + (b.h - sh) / 2, 92, sh};
    const float barX = b.x + b.h + 14;
    r.bar = {barX, b.y + b.h * 0.3f, std::max(0.0f, r.strip.x - 10 - barX), b.h * 0.4f};
    return r;
}

float timingMarkX(const Box& strip, double errorMs) {
    const double share = std::clamp(errorMs / kTimingWindowMs, -1.0, 1.0);
    // The marks are 2 px wide: their centres stay a pixel inside the ends.
    const double half = strip.w / 2 - 1;
    return static_cast<float>(strip.x + strip.w / 2 + share * half);
}

std::string timingText(long meanUs, long spreadUs) {
    const long mean = std::lround(static_cast<double>(meanUs) / 1000.0);
    const long spread = std::lround(static_cast<double>(spreadUs) / 1000.0);
    return (mean > 0 ? "+" : "") + std::to_string(mean) + " ms \u00b1" + std::to_string(spread);
}

void resultsPanel(Canvas& c, const Box& s, std::string_view songCard, float p, double t,
                  std::string_view language) {
    const float in = stagger(p, 0, 0.25f);
    gradientRect(c, s, withAlpha(pal::ink, 0.55f * in), withAlpha(pal::ink, 0.8f * in));
    // Stars drifting up behind the boards, for a finished show.
    const float ft = static_cast<float>(t);
    for (int i = 0; i < 14; ++i) {
        const float x = std::fmod(i * 97.0f + 30, s.w);
        const float y = s.bottom() - std::fmod(ft * (30 + i * 3) + i * 173.0f, s.h);
        iconStar(c, x, y, 8 + (i % 4) * 3, withAlpha(pal::gold, 0.14f * in));
    }
    const bool es = language != "EN";  // Spanish until a language is chosen
    shadowedText(c, es ? "RESULTADOS" : "RESULTS", Font::Display, type::title,
                 withAlpha(pal::goldPale, in), Box{s.x, s.y + 14 - 20 * (1 - in), s.w, 52});
    const std::vector<CardLine> lines = cardLines(songCard);
    std::string sub;
    if (lines.size() > 2) sub = lines[1].value + "  \u00b7  " + lines[2].value;
    const float size = fitSize(c, sub, Font::BodyBold, type::body, s.w - 60);
    c.text(sub, Font::BodyBold, size, withAlpha(pal::creamDim, in),
           Box{s.x + 30, 64, s.w - 60, 26});
}

void resultsStarFans(Canvas& c, const Box& b, std::string_view caption, float p,
                     std::string_view language) {
    const std::vector<long> n = numbers(caption);
    if (n.size() != 2) return;
    const float in = stagger(p, 0.05f);
    if (in <= 0) return;
    panelCard(c, b);
    const bool es = language != "EN";  // Spanish until a language is chosen
    c.text(es ? "BARRA DE ESTRELLAS" : "STAR BAR", Font::Display, 20, pal::creamDim,
           Box{b.x + 18, b.y + 8, 240, 24}, TextAlign::Left, 0.5f);
    // The bar grows from its start value to the final one, then pours into the fans.
    const float final = static_cast<float>(n[0]) / 100.0f;
    const float grow = stagger(p, 0.1f, 0.4f);
    const float scale = 0.5f + (final - 0.5f) * grow;
    const Box bar{b.x + 34, b.y + 46, 200, 22};
    c.pushClip(Box{b.x + 4, b.y, 300, b.h});
    starBar(c, bar, scale);
    c.popClip();
    if (final > 1.35f) {  // longer than the card holds: say so at the edge
        shadowedText(c, "\u00bb", Font::Display, 30, pal::goldPale,
                     Box{b.x + 286, bar.y - 6, 20, 34});
    }
    // The fans it becomes.
    const float pour = stagger(p, 0.45f, 0.4f);
    const float ax = b.x + 318;
    line(c, {ax - 8, b.y + 57}, {ax + 8, b.y + 57}, 4, withAlpha(pal::goldPale, pour));
    polygon(c, {{ax + 8, b.y + 49}, {ax + 18, b.y + 57}, {ax + 8, b.y + 65}}, {ax + 11, b.y + 57},
            withAlpha(pal::goldPale, pour));
    iconFans(c, ax + 46, b.y + 48, 40 * (0.6f + 0.4f * pour), withAlpha(pal::cream, pour));
    c.text(es ? "FANS DE LA BARRA" : "FANS FROM THE BAR", Font::Display, 14,
           withAlpha(pal::creamDim, pour), Box{ax - 10, b.y + 8, b.right() - ax - 2, 18},
           TextAlign::Center, 0.5f);
    shadowedText(c, "+" + counted(n[1], pour), Font::BodyBold, 30, withAlpha(pal::cream, pour),
                 Box{ax + 10, b.y + 66, b.right() - ax - 18, 34});
}

void resultsFigure(Canvas& c, FigureIcon icon, const Box& b, std::string_view value, float p,
                   std::string_view language) {
    const int slot = icon == FigureIcon::Score ? 0 : icon == FigureIcon::Fans ? 1 : 2;
    const float in = stagger(p, 0.2f + 0.1f * slot);
    if (in <= 0) return;
    const Box card = b.translated(0, 16 * (1 - in));
    panelCard(c, card);
    const bool es = language != "EN";  // Spanish until a language is chosen
    const char* label = slot == 0   ? (es ? "PUNTOS" : "SCORE")
                        : slot == 1 ? "FANS"
                                    : (es ? "CACH\u00c9" : "CASH");
    c.text(label, Font::Display, 18, withAlpha(pal::creamDim, in),
           Box{card.x + 12, card.y + 6, card.w - 24, 20}, TextAlign::Left, 0.5f);
    const std::vector<long> n = numbers(value);
    const std::string shown = n.size() == 1 ? counted(n[0], in) : std::string(value);
    const float cy = card.y + 52, iconSize = 34;
    const float ix = card.x + 10 + iconSize / 2;
    switch (icon) {
        case FigureIcon::Score:
            iconScore(c, ix, cy, iconSize);
            break;
        case FigureIcon::Fans:
            iconFans(c, ix, cy, iconSize);
            break;
        case FigureIcon::Cash:
            iconCoin(c, ix, cy, iconSize, es ? "\u20ac" : "$");
            break;
        default:
            break;
    }
    const Box num{card.x + iconSize + 16, card.y + 26, card.w - iconSize - 26, 52};
    const float size = fitSize(c, shown, Font::BodyBold, 36, num.w);
    shadowedText(c, shown, Font::BodyBold, size, icon == FigureIcon::Cash ? pal::gold : pal::cream,
                 num, TextAlign::Right, 0.5f);
}

void resultsLane(Canvas& c, Lane lane, const Box& b, std::string_view caption, float p,
                 std::string_view language) {
    const auto f = parseLaneStats(caption);
    if (!f) return;
    const int row = static_cast<int>(lane);
    const float in = stagger(p, 0.35f + 0.06f * row);
    if (in <= 0) return;
    const Color col = laneColor(lane);
    roundRect(c, b, b.h / 2, withAlpha(pal::ink, 0.55f * in), withAlpha(pal::nightTop, 0.55f * in));
    note(c, lane, Box{b.x + 4, b.y, b.h, b.h});
    // One bar over the lane's judged passes and taps: hits in the lane's colour, misses and wrong
    // taps hatched in red, the rest of the notes dark.
    const float total =
        static_cast<float>(std::max({f->notes, f->hits + f->misses + f->wrongTaps, 1}));
    const LaneRowParts parts = laneRowParts(b);
    const Box bar = parts.bar;
    roundRect(c, bar, bar.h / 2, withAlpha(pal::ink, 0.8f), withAlpha(pal::nightMid, 0.8f));
    const float hw = bar.w * f->hits / total * in;
    const float mw = bar.w * f->misses / total * in;
    const float ww = bar.w * f->wrongTaps / total * in;
    if (hw > 1)
        roundRect(c, Box{bar.x, bar.y, hw, bar.h}, bar.h / 2, mix(col, pal::cream, 0.3f), col);
    // Misses in a muted plum, far from every lane colour (the red lane's hits stay apart).
    if (mw > 1) fillRect(c, Box{bar.x + hw, bar.y + 1, mw, bar.h - 2}, rgba(104, 72, 104));
    if (ww > 1) {
        const Box wb{bar.x + hw + mw, bar.y + 1, ww, bar.h - 2};
        fillRect(c, wb, rgba(150, 40, 50));
        c.pushClip(wb);
        for (float x = wb.x - wb.h; x < wb.right(); x += 7) {
            line(c, {x, wb.bottom()}, {x + wb.h, wb.y}, 2, withAlpha(pal::bad, 0.9f));
        }
        c.popClip();
    }
    // The figures: hits of the notes in play, then the taps on no note (a tick when none).
    const float fs = std::min(20.0f, b.h * 0.55f);
    const std::string hits = std::to_string(f->hits) + "/" + std::to_string(f->notes);
    const Box hitsBox = parts.hits;
    const Box wrongBox = parts.wrong;
    c.text(hits, Font::BodyBold, fitSize(c, hits, Font::BodyBold, fs, hitsBox.w, 0.3f),
           f->hits == f->notes ? pal::good : pal::cream, hitsBox, TextAlign::Right, 0.5f);
    const std::string wrong =
        f->wrongTaps == 0 ? std::string("\u2713") : std::to_string(f->wrongTaps);
    c.text(wrong, Font::BodyBold, fitSize(c, wrong, Font::BodyBold, fs, wrongBox.w, 0.3f),
           f->wrongTaps == 0 ? pal::good : pal::bad, wrongBox, TextAlign::Right, 0.5f);
    // The first row heads the columns, in the band left above it.
    if (row == 0) {
        const bool es = language != "EN";        // Spanish until a language is chosen
        const Box head{b.x, b.y - 15, b.w, 14};  // the rows leave a heading band above them
        const Color hc = withAlpha(pal::creamDim, in);
        // Notes hit over the bar, taps on no note over the counts (the timing strip heads its
        // own part).
        const char* hitsHead = es ? "NOTAS ACERTADAS" : "NOTES HIT";
        c.text(hitsHead, Font::Display, fitSize(c, hitsHead, Font::Display, 15, bar.w), hc,
               Box{bar.x, head.y, bar.w, head.h}, TextAlign::Left, 0.5f);
        c.text(es ? "TOQUES EN FALSO" : "WRONG TAPS", Font::Display, 15, hc,
               Box{hitsBox.x - 30, head.y, wrongBox.right() - hitsBox.x + 30, head.h},
               TextAlign::Right, 0.5f);
    }
}

void resultsTiming(Canvas& c, Lane lane, const Box& b, std::string_view caption, float p,
                   std::string_view language) {
    const auto f = parseLaneTiming(caption);
    if (!f) return;
    const int row = static_cast<int>(lane);
    const float in = stagger(p, 0.45f + 0.06f * row);
    if (in <= 0) return;
    const LaneRowParts parts = laneRowParts(b);
    const Box& s = parts.strip;
    roundRect(c, s, 3, withAlpha(pal::ink, 0.85f * in), withAlpha(pal::nightMid, 0.85f * in));
    // The hit window's halves tinted early and late, the centre line over them.
    fillRect(c, Box{s.x + 1, s.y + 1, s.w / 2 - 1, s.h - 2}, withAlpha(pal::early, 0.10f * in));
    fillRect(c, Box{s.x + s.w / 2, s.y + 1, s.w / 2 - 1, s.h - 2},
             withAlpha(pal::late, 0.10f * in));
    const float cx = s.x + s.w / 2;
    if (f->count > 0) {
        // The spread as a band about the mean, each hit a mark, the mean a taller cream line.
        const float mx = timingMarkX(s, f->meanUs / 1000.0);
        const float lo = timingMarkX(s, (f->meanUs - f->spreadUs) / 1000.0);
        const float hi = timingMarkX(s, (f->meanUs + f->spreadUs) / 1000.0);
        fillRect(c, Box{lo, s.y + 1, std::max(hi - lo, 1.0f), s.h - 2},
                 withAlpha(pal::cream, 0.14f * in));
        for (long e : f->errorsUs) {
            const float x = timingMarkX(s, e / 1000.0);
            const Color col = e < 0 ? pal::early : e > 0 ? pal::late : pal::cream;
            fillRect(c, Box{x - 1, s.y + 2, 2, s.h - 4}, withAlpha(col, 0.6f * in));
        }
        line(c, {cx, s.y - 2}, {cx, s.bottom() + 2}, 1, withAlpha(pal::creamDim, 0.7f * in));
        fillRect(c, Box{mx - 1.5f, s.y - 3, 3, s.h + 6}, withAlpha(pal::cream, in));
    } else {
        line(c, {cx, s.y - 2}, {cx, s.bottom() + 2}, 1, withAlpha(pal::creamDim, 0.7f * in));
    }
    // The figures beside the strip; a lane without hits has none to give.
    const Box& tb = parts.timingText;
    const std::string figures = f->count > 0 ? timingText(f->meanUs, f->spreadUs) : "\u2014";
    const float fs = std::min(15.0f, b.h * 0.5f);
    c.text(figures, Font::BodyBold, fitSize(c, figures, Font::BodyBold, fs, tb.w, 0.5f),
           withAlpha(f->count > 0 ? pal::cream : pal::creamDim, in), tb, TextAlign::Left, 0.5f);
    // The first row's strip says which side is which, in the heading band above the rows.
    if (row == 0) {
        const bool es = language != "EN";  // Spanish until a language is chosen
        const Box head{s.x, b.y - 15, s.w, 14};
        const char* early = es ? "PRONTO" : "EARLY";
        const char* late = es ? "TARDE" : "LATE";
        const float hs = std::min(fitSize(c, early, Font::Display, 13, s.w / 2 - 2),
                                  fitSize(c, late, Font::Display, 13, s.w / 2 - 2));
        c.text(early, Font::Display, hs, withAlpha(pal::early, in),
               Box{head.x, head.y, head.w / 2 - 2, head.h}, TextAlign::Left, 0.5f);
        c.text(late, Font::Display, hs, withAlpha(pal::late, in),
               Box{head.x + head.w / 2 + 2, head.y, head.w / 2 - 2, head.h}, TextAlign::Right,
               0.5f);
    }
}

void resultText(Canvas& c, const Box& b, std::string_view text) {
    panelBoard(c, b);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\r', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Rows by weight: an achievement takes two lines' room, a line left empty (an achievement
    // not granted) keeps a narrow row of its own.
    constexpr float kAchievementWeight = 1.7f;
    const auto weight = [&](std::size_t k) {
        if (lines[k].empty()) return 0.6f;
        return k >= 4 ? kAchievementWeight : 1.0f;
    };
    float units = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) units += weight(k);
    const Box inner{b.x + 18, b.y + 12, b.w - 36, b.h - 24};
    const float unit = inner.h / std::max(units, 1.0f);
    // Achievements share one size: the largest at which each fits on one line, or, when that
    // would be too small to read, a size at which two wrapped lines (about 2.5 sizes high) stay
    // inside the row.
    const float full = std::min(16.0f, unit * 0.8f);
    float achievementSize = full;
    for (std::size_t k = 4; k < lines.size(); ++k) {
        const float width = c.textWidth(lines[k], Font::BodyBold, full);
        if (width > inner.w - 26)
            achievementSize = std::min(achievementSize, full * (inner.w - 26) / width);
    }
    if (achievementSize < 12.0f) achievementSize = std::min(full, unit * kAchievementWeight / 2.5f);
    float y = inner.y;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        const float rowH = unit * weight(k);
        const Box row{inner.x, y, inner.w, rowH};
        y += rowH;
        if (line.empty()) continue;
        if (k >= 4) {  // an achievement: a star, the message on one line or wrapped over two
            iconStar(c, row.x + 10, row.y + rowH / 2, std::min(20.0f, rowH * 0.6f));
            const Box tb{row.x + 26, row.y, row.w - 26, rowH};
            c.text(line, Font::BodyBold, achievementSize, pal::stageLight, tb, TextAlign::Left,
                   0.5f);
            continue;
        }
        const Color col = k == 0 ? pal::gold : pal::cream;
        const Font font = k >= 2 ? Font::Body : Font::BodyBold;
        const float size = fitSize(c, line, font, std::min(19.0f, rowH * 0.8f), row.w);
        shadowedText(c, line, font, size, col, row, TextAlign::Center, 0.5f);
    }
}

}  // namespace gira::art
