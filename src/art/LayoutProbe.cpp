#include "art/LayoutProbe.h"

#include <algorithm>
#include <functional>

#include "art/ShellLooks.h"
#include "platform/TextLayout.h"

namespace gira::art {

namespace {

Box unite(const Box& a, const Box& b) {
    if (a.w <= 0 && a.h <= 0) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.right(), b.right()), y1 = std::max(a.bottom(), b.bottom());
    return Box{x0, y0, x1 - x0, y1 - y0};
}

constexpr std::string_view kEllipsis = "\u2026";

class ProbeCanvas final : public Canvas {
  public:
    ProbeCanvas(Canvas& measure, ScreenLayout& out) : measure_(measure), out_(out) {}

    void drawing(const Control& control) {
        current_ = &control;
        if (!isPanelLook(control)) return;
        // An information board is drawn only as tall as its page, where it stands.
        const Box drawn = control.look == "panel.info" ? infoBoard(*this, control) : control.box;
        out_.panels.push_back({&control, order_++, drawn});
    }

    void triangles(const Vertex*, std::size_t) override {}
    void pushClip(const Box&) override {}
    void popClip() override {}
    float textWidth(std::string_view utf8, Font font, float sizePx) override {
        return measure_.textWidth(utf8, font, sizePx);
    }
    float lineHeight(Font font, float sizePx) override { return measure_.lineHeight(font, sizePx); }
    void noteFitted(std::string_view utf8, float designedPx, float drawnPx) override {
        fitText_ = std::string(utf8);
        fitDesigned_ = designedPx;
        fitDrawn_ = drawnPx;
    }

    void text(std::string_view utf8, Font font, float sizePx, Color color, const Box& box,
              TextAlign align, float vAlign) override {
        if (utf8.empty() || color.a == 0 || current_ == nullptr) return;
        DrawnText t;
        t.control = current_;
        t.utf8 = std::string(utf8);
        t.font = font;
        t.sizePx = sizePx;
        t.designedPx = utf8 == fitText_ && sizePx == fitDrawn_ ? fitDesigned_ : sizePx;
        auto width = [&](std::string_view s) { return measure_.textWidth(s, font, sizePx); };
        t.lines = layoutLines(utf8, box.w, width);
        const float lh = measure_.lineHeight(font, sizePx);
        float y = box.y + (box.h - lh * static_cast<float>(t.lines.size())) * vAlign;
        for (const auto& line : t.lines) {
            const float w = width(line);
            float x = box.x;
            if (align == TextAlign::Center) x = box.x + (box.w - w) / 2;
            if (align == TextAlign::Right) x = box.right() - w;
            if (!line.empty()) {
                t.lineBoxes.push_back(Box{x, y, w, lh});
                t.box = unite(t.box, t.lineBoxes.back());
            }
            y += lh;
        }
        t.clipped = utf8.find(kEllipsis) != std::string_view::npos &&
                    shownText(*current_).find(kEllipsis) == std::string::npos;
        // A shadow or glow drawn just before the text itself: one text, where the last lies.
        if (!out_.texts.empty()) {
            DrawnText& last = out_.texts.back();
            if (last.control == t.control && last.utf8 == t.utf8 && last.sizePx == t.sizePx &&
                last.order == order_ - 1) {
                t.order = last.order;
                last = std::move(t);
                return;
            }
        }
        t.order = order_++;
        out_.texts.push_back(std::move(t));
    }

  private:
    Canvas& measure_;
    ScreenLayout& out_;
    const Control* current_ = nullptr;
    int order_ = 0;
    std::string fitText_;
    float fitDesigned_ = 0, fitDrawn_ = 0;
};

}  // namespace

bool isPanelLook(const Control& c) {
    const std::string_view look = c.look;
    if (c.kind() == ControlKind::Button || c.kind() == ControlKind::TextField) {
        return look != "button.answer";  // an answer's touch area lies over its face
    }
    return look.starts_with("panel.") || look == "offer" || look == "results.panel" ||
           look == "answer.mark" || look == "field.input";
}

ScreenLayout probeLayout(const ScreenPainter& painter, Canvas& measure, const Control& root,
                         const PaintState& state) {
    ScreenLayout layout;
    ProbeCanvas probe(measure, layout);
    const std::function<void(const Control&)> before = [&](const Control& c) { probe.drawing(c); };
    PaintState s = state;
    s.banner = nullptr;
    s.beforeControl = &before;
    painter.paint(probe, root, s);
    return layout;
}

}  // namespace gira::art
