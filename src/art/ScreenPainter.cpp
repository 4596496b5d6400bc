/*
 * Paints a control tree back to front: the root's background, the lane tracks, the map's road, the
 * children depth first and finally the banner. A control's look id is searched in the look table,
 * and the row found does the drawing through a LookCall that carries the paint state and the
 * painter's note placement function. Where no row draws, the root falls back to the club
 * background and other controls to a drawing by kind. Painting changes neither the tree nor the
 * painter, so moving parts are shifted by wrapping the canvas, not by editing boxes.
 */
#include "art/ScreenPainter.h"

#include <algorithm>
#include <cmath>

#include "art/Draw.h"
#include "art/LookTable.h"
#include "art/PlayField.h"
#include "art/Scenes.h"
#include "art/ShellLooks.h"
#include "art/Type.h"
#include "art/Widgets.h"

namespace gira::art {

std::string shownText(const Control& control) {
    if (control.kind() == ControlKind::TextField) {
        return static_cast<const TextField&>(control).displayText();
    }
    return control.caption;
}

bool ScreenPainter::paintBackground(Canvas& c, const Control& root, const PaintState& s) const {
    std::string_view rest;
    const LookRow* row = lookTable().find(root.look, rest);
    if (row == nullptr || !row->background) return false;
    // The row's own result is passed on, so a background row that returns false still gets the
    // club from the callers.
    return row->paint(LookCall{c, root, s, false, rest, &noteBoxAt_});
}

void ScreenPainter::paintBackdrop(Canvas& c, const Control& root, const PaintState& s) const {
    if (!paintBackground(c, root, s)) backgroundClub(c, s.timeSec);
}

void paintTurnUpright(Canvas& c, const Box& area, std::string_view language) {
    fillRect(c, area, withAlpha(pal::ink, 0.88f));
    // A phone turning from its side to upright, above the words.
    const float u = std::min(area.h, area.w) / 8;
    // Sizes follow the shorter side: a 400 by 800 area gives u = 50, a lying phone of 95 by 55 and
    // an upright one of 55 by 95, both centred on y = 240.
    const float cx = area.x + area.w / 2, cy = area.y + area.h * 0.3f;
    roundRectLine(c, Box{cx - 2.4f * u, cy - 0.55f * u, 1.9f * u, 1.1f * u}, 0.2f * u, 0.08f * u,
                  withAlpha(pal::cream, 0.45f));
    roundRectLine(c, Box{cx + 0.5f * u, cy - 1.0f * u, 1.1f * u, 1.9f * u}, 0.2f * u, 0.1f * u,
                  pal::goldPale);
    // An empty language, before the choice, gets the Spanish words.
    const std::string_view words =
        language == "EN" ? "Turn your phone upright" : "Gira el teléfono y ponlo en vertical";
    const float width = area.w - 40;
    const float size = fitSize(c, words, Font::Display, type::heading, width, 0.5f);
    shadowedText(c, words, Font::Display, size, pal::cream,
                 Box{area.x + 20, area.y + area.h * 0.5f, width, area.h * 0.3f});
}

void ScreenPainter::paint(Canvas& c, const Control& root, const PaintState& s) const {
    if (!root.shown()) return;
    // The root is announced and drawn as a control only when its look painted no background;
    // otherwise it would be drawn twice.
    if (!paintBackground(c, root, s)) {
        backgroundClub(c, s.timeSec);
        if (s.beforeControl != nullptr) (*s.beforeControl)(root);
        paintControl(c, root, s);
    }
    paintTracks(c, root, s);
    if (root.look == "bg.map") paintRoad(c, root);
    for (const auto& child : root.children()) paintTree(c, *child, s);
    float x, y, w, h;
    // The four floats start unset and are read only once bannerBox has returned true.
    if (s.banner != nullptr && s.banner->bannerBox(x, y, w, h)) {
        bannerPlaceholder(c, Box{x, y, w, h});
    }
}

// Called for the children of a shown control only, so presence in the parent decides.
void ScreenPainter::paintTree(Canvas& c, const Control& control, const PaintState& s) const {
    if (!control.presentInParent()) return;
    if (control.look == "offer" && control.kind() == ControlKind::Clip) {
        // The offer slides with everything on it; off view (frame 1) nothing is drawn.
        const auto& clip = static_cast<const Clip&>(control);
        // Only a playing clip gets the tick fraction: frame 3 at fraction 0.5 slides as 3.5, while
        // a stopped one rests on its whole frame.
        const double frame = clip.currentFrame() + (clip.playing() ? s.tickFraction : 0.0f);
        const float dy = slideOffset(frame, clip.box);
        if (dy >= kStageHeight - clip.box.y) return;
        // The veil fades with the slide: with 480 px below the box's top, dy = 240 gives 1 -
        // 240/500 = 0.52. It is drawn on the unmoved canvas, so it covers the whole stage while
        // the card travels.
        const float shown = 1 - dy / (kStageHeight - clip.box.y + 20);
        fillRect(c, Box{0, 0, kStageWidth, kStageHeight}, withAlpha(pal::ink, 0.55f * shown));
        if (s.beforeControl != nullptr) (*s.beforeControl)(control);
        OffsetCanvas moved(c, 0, dy);
        offerCard(moved, clip.box);
        for (const auto& child : control.children()) paintTree(moved, *child, s);
        return;
    }
    if (s.beforeControl != nullptr) (*s.beforeControl)(control);
    paintControl(c, control, s);
    if (control.look == "panel.info") {
        // A board fitted to its page: the page moves with it.
        OffsetCanvas moved(c, 0, infoBoard(c, control).y - control.box.y);
        for (const auto& child : control.children()) paintTree(moved, *child, s);
        return;
    }
    for (const auto& child : control.children()) paintTree(c, *child, s);
}

// The tour's road runs through the gates' centres in tree order, under everything.
void ScreenPainter::paintRoad(Canvas& c, const Control& root) const {
    std::vector<Pt> stops;
    for (const auto& child : root.children()) {
        if (child->look == "gate" && child->shown()) {
            stops.push_back({child->box.x + child->box.w / 2, child->box.y + child->box.h / 2});
        }
    }
    mapRoad(c, stops);
}

// Lane tracks lie under everything on the field, so they are drawn before the tree.
void ScreenPainter::paintTracks(Canvas& c, const Control& root, const PaintState& s) const {
    std::vector<const Control*> stack{&root};
    while (!stack.empty()) {
        const Control* ctl = stack.back();
        stack.pop_back();
        for (const auto& child : ctl->children()) stack.push_back(child.get());
        // Children are pushed before this test, so lane buttons nested in other holders are found
        // too.
        if (!ctl->look.starts_with("lane.button.") || !ctl->shown()) continue;
        const auto lane = laneFromName(std::string_view(ctl->look).substr(12));
        if (!lane) continue;
        // The track runs from the parent's top, or from 0 without a parent of some height, to the
        // button's centre: parent y 60 and a button at y 500, 80 high, give a height of 480.
        const float top =
            ctl->parent() != nullptr && ctl->parent()->box.h > 0 ? ctl->parent()->box.y : 0.0f;
        const float w = ctl->box.w * 0.84f;
        laneTrack(c, *lane,
                  Box{ctl->box.x + (ctl->box.w - w) / 2, top, w, ctl->box.y + ctl->box.h / 2 - top},
                  s.timeSec);
    }
}

void ScreenPainter::paintControl(Canvas& c, const Control& ctl, const PaintState& s) const {
    if (!ctl.look.empty() && paintLook(c, ctl, s)) return;
    // No look, or an unknown one: by kind.
    if (ctl.kind() == ControlKind::Button) {
        button(c, ctl.box, ctl.caption, static_cast<const Button&>(ctl).pressed);
    } else if (ctl.kind() == ControlKind::TextField) {
        bodyText(c, shownText(ctl), ctl.box, type::body, TextAlign::Left, 0.5f);
    }
}

bool ScreenPainter::paintLook(Canvas& c, const Control& ctl, const PaintState& s) const {
    std::string_view rest;
    const LookRow* row = lookTable().find(ctl.look, rest);
    if (row == nullptr) return false;
    const bool pressed =
        ctl.kind() == ControlKind::Button && static_cast<const Button&>(ctl).pressed;
    return row->paint(LookCall{c, ctl, s, pressed, rest, &noteBoxAt_});
}

}  // namespace gira::art
