#include "art/Type.h"

#include <algorithm>
#include <vector>

#include "art/Icons.h"
#include "platform/Figures.h"
#include "platform/TextLayout.h"

namespace gira::art {

namespace {
bool multiLine(std::string_view utf8) {
    return utf8.find('\r') != std::string_view::npos || utf8.find('\n') != std::string_view::npos;
}

// The widest run between spaces and line breaks.
float widestWord(Canvas& c, std::string_view utf8, Font font, float size) {
    float widest = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
        if (i == utf8.size() || utf8[i] == ' ' || utf8[i] == '\r' || utf8[i] == '\n') {
            if (i > start)
                widest = std::max(widest, c.textWidth(utf8.substr(start, i - start), font, size));
            start = i + 1;
        }
    }
    return widest;
}

constexpr float kWordFloor = 0.6f;    // how small a text may get before a word is cut
constexpr float kFigureFloor = 0.6f;  // how small a figure may get before it is written shorter
}  // namespace

void shadowedText(Canvas& c, std::string_view utf8, Font font, float size, Color color,
                  const Box& box, TextAlign align, float vAlign) {
    // A single word or figure is never broken between characters while a smaller size fits it:
    // it shrinks, then ends in an ellipsis. Text with spaces wraps between words, made smaller
    // first when one of its words alone is wider than the box.
    std::string cut;
    if (!multiLine(utf8) && utf8.find(' ') == std::string_view::npos) {
        FittedLine line = fitLine(c, utf8, font, size, box.w, kWordFloor);
        if (line.text != utf8) cut = std::move(line.text);
        size = line.size;
        if (!cut.empty()) utf8 = cut;
    } else if (widestWord(c, utf8, font, size) > box.w) {
        const float fitted =
            std::max(size * kWordFloor, size * box.w / widestWord(c, utf8, font, size));
        c.noteFitted(utf8, size, fitted);
        size = fitted;
    }
    const float d = std::max(1.0f, size / 18);
    c.text(utf8, font, size, withAlpha(pal::textShadow, color.a / 255.0f * 0.66f),
           box.translated(0, d), align, vAlign);
    c.text(utf8, font, size, color, box, align, vAlign);
}

void titleText(Canvas& c, std::string_view utf8, const Box& box, float size) {
    // Air beside the corner buttons; our own titles shrink rather than lose letters.
    const FittedLine line = fitLine(c, utf8, Font::Display, size, box.w - 16, 0.4f);
    c.text(line.text, Font::Display, line.size, withAlpha(pal::stageLightSoft, 0.35f),
           box.translated(0, 3), TextAlign::Center, 0.5f);
    shadowedText(c, line.text, Font::Display, line.size, pal::cream, box);
}

void captionText(Canvas& c, std::string_view utf8, const Box& box, float size, Color color) {
    const FittedLine line = fitLine(c, utf8, Font::Display, size, box.w);
    shadowedText(c, line.text, Font::Display, line.size, color, box);
}

void bodyText(Canvas& c, std::string_view utf8, const Box& box, float size, TextAlign align,
              float vAlign) {
    shadowedText(c, utf8, Font::Body, size, pal::cream, box, align, vAlign);
}

float fitSize(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth,
              float minShare) {
    if (multiLine(utf8)) return size;
    const float w = c.textWidth(utf8, font, size);
    if (w <= maxWidth || w <= 0) return size;
    const float floor = size * minShare;
    float fitted = std::max(floor, size * maxWidth / w);
    // Glyph widths round to whole pixels, so a size scaled to the width may measure a hair
    // wider: step down until it really fits (or the floor is reached).
    for (int step = 0; step < 12 && fitted > floor && c.textWidth(utf8, font, fitted) > maxWidth;
         ++step) {
        fitted = std::max(floor, fitted * 0.97f);
    }
    c.noteFitted(utf8, size, fitted);
    return fitted;
}

std::string cutToFit(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth,
                     bool keepEnd) {
    if (c.textWidth(utf8, font, size) <= maxWidth) return std::string(utf8);
    static constexpr std::string_view kEllipsis = "\u2026";
    const std::vector<std::size_t> starts = characterStarts(utf8);
    auto kept = [&](std::size_t count) {
        if (count == 0) return std::string(kEllipsis);
        if (keepEnd)
            return std::string(kEllipsis) + std::string(utf8.substr(starts[starts.size() - count]));
        const std::size_t end = count < starts.size() ? starts[count] : utf8.size();
        return std::string(utf8.substr(0, end)) + std::string(kEllipsis);
    };
    // The most characters that fit: widths grow with the count kept.
    std::size_t lo = 0, hi = starts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (c.textWidth(kept(mid), font, size) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return kept(lo);
}

FittedLine fitLine(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth,
                   float minShare) {
    if (multiLine(utf8)) return {std::string(utf8), size};
    const float fitted = fitSize(c, utf8, font, size, maxWidth, minShare);
    if (c.textWidth(utf8, font, fitted) <= maxWidth) return {std::string(utf8), fitted};
    std::string cut = cutToFit(c, utf8, font, fitted, maxWidth);
    c.noteFitted(cut, size, fitted);
    return {std::move(cut), fitted};
}

float fitBlock(Canvas& c, std::string_view utf8, Font font, float size, const Box& box) {
    // About the fonts' line spacing; a little air is better than a clipped last line.
    constexpr float kLineSpacing = 1.25f;
    const float designed = size;
    for (int step = 0; step < 8; ++step, size *= 0.88f) {
        const auto lines = layoutLines(
            utf8, box.w, [&](std::string_view line) { return c.textWidth(line, font, size); });
        if (static_cast<float>(lines.size()) * size * kLineSpacing <= box.h &&
            widestWord(c, utf8, font, size) <= box.w)
            break;
    }
    if (size != designed) c.noteFitted(utf8, designed, size);
    return size;
}

FigureFit fitFigure(Canvas& c, FigureIcon icon, std::string_view value, const Box& box,
                    std::string_view idioma, float startSize, float iconCap) {
    FigureFit out;
    // The type size answers to the field's height and, for the open-ended figures beside an
    // icon (fans, cash, score), to its width: six digits fit a narrow field at 0.6 of it.
    out.designed = std::min(box.h * 0.72f, type::figureHero);
    if (icon != FigureIcon::None) out.designed = std::min(out.designed, box.w * 0.3f);
    const float start = startSize > 0 ? std::min(startSize, out.designed) : out.designed;
    const float floor = out.designed * kFigureFloor;
    std::vector<std::string> forms;
    if (const auto n = figureValue(value)) {
        forms.push_back(groupedFigure(*n, idioma));
        forms.push_back(shortFigure(*n, idioma));
    } else {
        forms.emplace_back(value);
    }
    const float fullIcon = icon == FigureIcon::None ? 0 : std::min(box.h * 0.78f, 56.0f);
    // Each form at its full icon, then beside a smaller icon or none, before a shorter form.
    for (const std::string& form : forms) {
        // The icon goes last: the field's label still says what the figure counts.
        for (const float iconSize : {fullIcon, std::min(fullIcon, 26.0f), 0.0f}) {
            if (iconCap >= 0 && iconSize > iconCap) continue;
            const float room = box.w - (iconSize > 0 ? iconSize + 16 : 0) - 6;
            const float size = start > floor
                                   ? fitSize(c, form, Font::BodyBold, start, room, floor / start)
                                   : start;
            if (c.textWidth(form, Font::BodyBold, size) <= room) {
                out.text = form;
                out.size = size;
                out.iconSize = iconSize;
                return out;
            }
        }
    }
    out.iconSize = 0;
    const float room = box.w - 6;
    out.size = std::max(floor, std::min(start, floor));
    out.text = cutToFit(c, forms.back(), Font::BodyBold, out.size, room);
    return out;
}

void figure(Canvas& c, FigureIcon icon, std::string_view value, const Box& box,
            std::string_view idioma, std::string_view label, std::string_view cashSymbol,
            float sizeCap, float iconCap) {
    const FigureFit fit = fitFigure(c, icon, value, box, idioma, sizeCap, iconCap);
    float x = box.x;
    const float cy = box.y + box.h / 2;
    if (fit.iconSize <= 0) icon = FigureIcon::None;
    if (icon != FigureIcon::None) {
        const float cx = box.x + fit.iconSize / 2 + 4;
        switch (icon) {
            case FigureIcon::Fans:
                iconFans(c, cx, cy, fit.iconSize);
                break;
            case FigureIcon::Cash:
                iconCoin(c, cx, cy, fit.iconSize, cashSymbol);
                break;
            case FigureIcon::Score:
                iconScore(c, cx, cy, fit.iconSize);
                break;
            case FigureIcon::Star:
                iconStar(c, cx, cy, fit.iconSize);
                break;
            case FigureIcon::None:
                break;
        }
        x += fit.iconSize + 16;
    }
    const Box text{x, box.y, box.right() - x - 6, box.h};
    const Color col = icon == FigureIcon::Cash || icon == FigureIcon::Star ? pal::gold : pal::cream;
    if (!label.empty()) {
        c.text(label, Font::Display, type::bodySmall + 2, pal::creamDim,
               Box{text.x, box.y - 2, text.w, box.h * 0.32f}, TextAlign::Right, 0.0f);
    }
    // The size against the type size, for the layout checks (a shared size is a fitted one too).
    if (fit.size != fit.designed) c.noteFitted(fit.text, fit.designed, fit.size);
    const float d = std::max(1.0f, fit.size / 18);
    c.text(fit.text, Font::BodyBold, fit.size, withAlpha(pal::textShadow, col.a / 255.0f * 0.66f),
           text.translated(0, d), TextAlign::Right, 0.55f);
    if (fit.size != fit.designed) c.noteFitted(fit.text, fit.designed, fit.size);
    c.text(fit.text, Font::BodyBold, fit.size, col, text, TextAlign::Right, 0.55f);
}

}  // namespace gira::art
