#include "art/Widgets.h"

#include <algorithm>
#include <cmath>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/Type.h"

namespace gira::art {

void button(Canvas& c, const Box& box, std::string_view caption, bool pressed, ButtonStyle style,
            std::string_view iconName) {
    const float sink = pressed ? 3.0f : 0.0f;
    const bool round =
        style == ButtonStyle::Back || style == ButtonStyle::Close || style == ButtonStyle::Icon;
    const float radius = round ? std::min(box.w, box.h) / 2 : std::min(18.0f, box.h / 2.6f);
    Box face = box.translated(0, sink);
    if (!pressed) dropShadow(c, box, radius, 8, 5, 0.45f);
    // The lip under the face gives the button its thickness.
    roundRect(c, box.translated(0, 4), radius, pal::ink, pal::ink);
    const bool gold = style == ButtonStyle::Gold;
    const Color top = gold ? (pressed ? pal::goldDeep : pal::gold)
                           : (pressed ? pal::buttonPressedTop : pal::buttonTop);
    const Color bottom = gold ? (pressed ? pal::gold : pal::goldDeep)
                              : (pressed ? pal::buttonPressedBottom : pal::buttonBottom);
    roundRect(c, face, radius, top, bottom);
    // Stage light catching the top half.
    Box sheen{face.x + 4, face.y + 3, face.w - 8, face.h * 0.44f};
    roundRect(c, sheen, std::max(0.0f, radius - 4), withAlpha(pal::cream, pressed ? 0.06f : 0.2f),
              withAlpha(pal::cream, 0.02f));
    roundRectLine(c, face, radius, 2,
                  withAlpha(gold ? pal::goldPale : pal::buttonEdge, pressed ? 0.5f : 0.9f));
    const float cx = face.x + face.w / 2, cy = face.y + face.h / 2;
    switch (style) {
        case ButtonStyle::Back:
            iconBack(c, cx, cy, std::min(face.w, face.h) * 0.8f);
            return;
        case ButtonStyle::Close:
            iconClose(c, cx, cy, std::min(face.w, face.h) * 0.8f);
            return;
        case ButtonStyle::Icon:
            if (!iconByName(c, iconName, cx, cy, std::min(face.w, face.h) * 0.62f)) {
                captionText(c, caption, face.translated(0, 1), type::captionSmall);
            }
            return;
        case ButtonStyle::Tile: {
            const float s = std::min(face.w * 0.5f, face.h * 0.5f);
            iconByName(c, iconName, cx, face.y + face.h * 0.38f, s);
            captionText(c, caption,
                        Box{face.x + 10, face.y + face.h * 0.66f, face.w - 20, face.h * 0.3f},
                        std::min(type::captionSmall, face.h * 0.24f));
            return;
        }
        case ButtonStyle::Primary:
        case ButtonStyle::Small:
        case ButtonStyle::Gold:
            break;
    }
    Box text = Box{face.x + 14, face.y + 2, face.w - 28, face.h};
    float size = style == ButtonStyle::Small ? std::min(type::captionSmall, face.h * 0.48f)
                                             : std::min(type::caption + 4, face.h * 0.52f);
    if (!iconName.empty()) {
        // The icon and the caption as one centred group, the icon never nearer the edge than 14.
        const float s = face.h * 0.56f, gap = 12;
        size = fitSize(c, caption, Font::Display, size, text.w - s - gap);
        const float group = s + gap + c.textWidth(caption, Font::Display, size);
        const float left = face.x + std::max(14.0f, (face.w - group) / 2);
        iconByName(c, iconName, left + s / 2, cy, s);
        text.x = left + s + gap;
        text.w = face.right() - 14 - text.x;
        shadowedText(c, caption, Font::Display, size, gold ? pal::ink : pal::cream, text,
                     TextAlign::Left, 0.5f);
        return;
    }
    captionText(c, caption, text, size, gold ? pal::ink : pal::cream);
}

void panelBoard(Canvas& c, const Box& box) {
    dropShadow(c, box, 22, 14, 8, 0.55f);
    roundRect(c, box, 22, pal::panelTop, pal::panelBottom);
    roundRectLine(c, box, 22, 2, pal::panelEdge);
    // A warm rim light along the top edge.
    hGradientRect(c, Box{box.x + 24, box.y + 1, box.w / 2 - 24, 2}, withAlpha(pal::stageLight, 0),
                  withAlpha(pal::stageLight, 0.7f));
    hGradientRect(c, Box{box.x + box.w / 2, box.y + 1, box.w / 2 - 24, 2},
                  withAlpha(pal::stageLight, 0.7f), withAlpha(pal::stageLight, 0));
}

void panelCard(Canvas& c, const Box& box) {
    roundRect(c, box, 14, withAlpha(pal::violet, 0.8f), withAlpha(pal::nightTop, 0.85f));
    roundRectLine(c, box, 14, 1.5f, withAlpha(pal::violetLight, 0.6f));
}

void textBox(Canvas& c, const Box& box, std::string_view text, std::string_view placeholder) {
    roundRect(c, box, 12, pal::fieldFill, mix(pal::fieldFill, pal::nightMid, 0.5f));
    roundRectLine(c, box, 12, 2, withAlpha(pal::violetLight, 0.9f));
    gradientRect(c, Box{box.x + 8, box.y + 2, box.w - 16, 6}, withAlpha(pal::ink, 0.6f),
                 withAlpha(pal::ink, 0));
    const Box inner{box.x + 14, box.y, box.w - 28, box.h};
    const float size = std::min(type::body + 3, box.h * 0.5f);
    c.pushClip(Box{box.x + 4, box.y + 2, box.w - 8, box.h - 4});
    if (text.empty()) {
        c.text(placeholder, Font::Body, size, withAlpha(pal::creamDim, 0.55f), inner,
               TextAlign::Left, 0.5f);
    } else {
        // One line, its end in view: where the player is typing.
        c.text(cutToFit(c, text, Font::Body, size, inner.w, true), Font::Body, size, pal::cream,
               inner, TextAlign::Left, 0.5f);
    }
    c.popClip();
}

void progressBar(Canvas& c, const Box& box, float fraction) {
    fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
    const float r = box.h / 2;
    roundRect(c, box, r, pal::ink, mix(pal::ink, pal::nightMid, 0.6f));
    roundRectLine(c, box, r, 1.5f, withAlpha(pal::violetLight, 0.7f));
    if (fraction > 0) {
        Box fill{box.x + 3, box.y + 3, std::max(box.h - 6, (box.w - 6) * fraction), box.h - 6};
        glow(c, fill.right(), fill.y + fill.h / 2, 30, box.h * 1.2f,
             withAlpha(pal::stageLight, 0.5f));
        roundRect(c, fill, fill.h / 2, pal::goldPale, pal::stageLight);
    }
}

void flagSpain(Canvas& c, const Box& b) {
    c.pushClip(b);
    fillRect(c, b, rgba(198, 11, 30));
    fillRect(c, Box{b.x, b.y + b.h * 0.25f, b.w, b.h * 0.5f}, rgba(255, 196, 0));
    c.popClip();
    roundRectLine(c, b, 4, 2, withAlpha(pal::cream, 0.9f));
}

void flagEnglish(Canvas& c, const Box& b) {
    const Color blue = rgba(1, 33, 105), red = rgba(200, 16, 46), white = rgba(255, 255, 255);
    c.pushClip(b);
    fillRect(c, b, blue);
    const float t = b.h * 0.2f;
    line(c, {b.x, b.y}, {b.right(), b.bottom()}, t, white);
    line(c, {b.x, b.bottom()}, {b.right(), b.y}, t, white);
    line(c, {b.x, b.y}, {b.right(), b.bottom()}, t * 0.4f, red);
    line(c, {b.x, b.bottom()}, {b.right(), b.y}, t * 0.4f, red);
    fillRect(c, Box{b.x, b.y + b.h / 2 - t * 0.85f, b.w, t * 1.7f}, white);
    fillRect(c, Box{b.x + b.w / 2 - t * 0.85f, b.y, t * 1.7f, b.h}, white);
    fillRect(c, Box{b.x, b.y + b.h / 2 - t * 0.5f, b.w, t}, red);
    fillRect(c, Box{b.x + b.w / 2 - t * 0.5f, b.y, t, b.h}, red);
    c.popClip();
    roundRectLine(c, b, 4, 2, withAlpha(pal::cream, 0.9f));
}

void bannerPlaceholder(Canvas& c, const Box& b) {
    fillRect(c, b, rgba(236, 236, 240));
    roundRectLine(c, b, 0, 1, rgba(150, 150, 160));
    c.text("AD 320\u00d750", Font::BodyBold, 16, rgba(110, 110, 120), b, TextAlign::Center, 0.5f);
}

}  // namespace gira::art
