#include "art/Type.h"

#include <algorithm>

#include "art/Icons.h"

namespace gira::art {

void shadowedText(Canvas& c, std::string_view utf8, Font font, float size, Color color,
                  const Box& box, TextAlign align, float vAlign) {
    const float d = std::max(1.0f, size / 18);
    c.text(utf8, font, size, withAlpha(pal::textShadow, color.a / 255.0f * 0.66f),
           box.translated(0, d), align, vAlign);
    c.text(utf8, font, size, color, box, align, vAlign);
}

void titleText(Canvas& c, std::string_view utf8, const Box& box, float size) {
    size = fitSize(c, utf8, Font::Display, size, box.w - 16);  // air beside the corner buttons
    c.text(utf8, Font::Display, size, withAlpha(pal::stageLightSoft, 0.35f), box.translated(0, 3),
           TextAlign::Center, 0.5f);
    shadowedText(c, utf8, Font::Display, size, pal::cream, box);
}

void captionText(Canvas& c, std::string_view utf8, const Box& box, float size, Color color) {
    size = fitSize(c, utf8, Font::Display, size, box.w);
    shadowedText(c, utf8, Font::Display, size, color, box);
}

void bodyText(Canvas& c, std::string_view utf8, const Box& box, float size, TextAlign align,
              float vAlign) {
    shadowedText(c, utf8, Font::Body, size, pal::cream, box, align, vAlign);
}

float fitSize(Canvas& c, std::string_view utf8, Font font, float size, float maxWidth) {
    if (utf8.find('\r') != std::string_view::npos || utf8.find('\n') != std::string_view::npos) {
        return size;
    }
    const float w = c.textWidth(utf8, font, size);
    if (w <= maxWidth || w <= 0) return size;
    return std::max(size * 0.6f, size * maxWidth / w);
}

void figure(Canvas& c, FigureIcon icon, std::string_view value, const Box& box,
            std::string_view label, std::string_view cashSymbol) {
    const float iconSize = std::min(box.h * 0.78f, 56.0f);
    float x = box.x;
    const float cy = box.y + box.h / 2;
    if (icon != FigureIcon::None) {
        const float cx = box.x + iconSize / 2 + 4;
        switch (icon) {
            case FigureIcon::Fans:
                iconFans(c, cx, cy, iconSize);
                break;
            case FigureIcon::Cash:
                iconCoin(c, cx, cy, iconSize, cashSymbol);
                break;
            case FigureIcon::Score:
                iconScore(c, cx, cy, iconSize);
                break;
            case FigureIcon::Star:
                iconStar(c, cx, cy, iconSize);
                break;
            case FigureIcon::None:
                break;
        }
        x += iconSize + 16;
    }
    const Box text{x, box.y, box.right() - x - 6, box.h};
    const float size =
        fitSize(c, value, Font::BodyBold, std::min(box.h * 0.72f, type::figureHero), text.w);
    const Color col = icon == FigureIcon::Cash || icon == FigureIcon::Star ? pal::gold : pal::cream;
    if (!label.empty()) {
        c.text(label, Font::Display, type::bodySmall + 2, pal::creamDim,
               Box{text.x, box.y - 2, text.w, box.h * 0.32f}, TextAlign::Right, 0.0f);
    }
    shadowedText(c, value, Font::BodyBold, size, col, text, TextAlign::Right, 0.55f);
}

}  // namespace gira::art
