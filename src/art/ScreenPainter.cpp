#include "art/ScreenPainter.h"

#include <algorithm>
#include <cmath>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/PlayField.h"
#include "art/Results.h"
#include "art/Scenes.h"
#include "art/ShellLooks.h"
#include "art/SongCard.h"
#include "art/Type.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {
float clipProgress(const Clip& clip, float frac) {
    if (clip.frameCount() <= 2) return clip.currentFrame() >= 2 ? std::min(1.0f, frac) : 0.0f;
    const float f = static_cast<float>(clip.currentFrame() - 2) + (clip.playing() ? frac : 0.0f);
    return std::clamp(f / static_cast<float>(clip.frameCount() - 2), 0.0f, 1.0f);
}

// An information board is only as tall as the page it holds (its shown "text.page" children),
// with room for its signature; never taller than its box.
Box fittedInfoBoard(Canvas& c, const Control& panel) {
    float bottom = 0;
    for (const auto& child : panel.children()) {
        if (child->look != "text.page" || !child->presentInParent()) continue;
        bottom = std::max(bottom, child->box.y + pageTextHeight(c, child->box, shownText(*child)));
    }
    const Box& b = panel.box;
    if (bottom <= 0) return b;
    constexpr float kSignature = 56, kLeast = 220;
    return Box{b.x, b.y, b.w, std::clamp(bottom + kSignature - b.y, std::min(kLeast, b.h), b.h)};
}

void infoPanel(Canvas& c, const Box& b, std::string_view text) {
    panelBoard(c, b);
    // A quiet signature at the foot of the board: a pick between two stars.
    const float fy = b.bottom() - 40;
    hGradientRect(c, Box{b.x + 40, fy, b.w / 2 - 70, 1.5f}, withAlpha(pal::violetLight, 0),
                  withAlpha(pal::violetLight, 0.6f));
    hGradientRect(c, Box{b.x + b.w / 2 + 30, fy, b.w / 2 - 70, 1.5f},
                  withAlpha(pal::violetLight, 0.6f), withAlpha(pal::violetLight, 0));
    iconPick(c, b.x + b.w / 2, fy - 2, 30, pal::goldPale, pal::goldDeep);
    const Box inner{b.x + 22, b.y + 20, b.w - 44, b.h - 40};
    c.pushClip(Box{b.x + 6, b.y + 6, b.w - 12, b.h - 12});
    bodyText(c, text, inner, type::body, TextAlign::Left, 0.0f);
    c.popClip();
}
}  // namespace

std::string shownText(const Control& control) {
    if (control.kind() == ControlKind::TextField) {
        return static_cast<const TextField&>(control).displayText();
    }
    return control.caption;
}

bool ScreenPainter::paintBackground(Canvas& c, std::string_view look, const PaintState& s) const {
    if (look == "bg.club")
        backgroundClub(c, s.timeSec);
    else if (look == "bg.stage")
        backgroundStage(c, s.timeSec);
    else if (look == "splash.1")
        splashLogoOnStage(c, s.timeSec);
    else if (look == "splash.2")
        splashCrowd(c, s.timeSec);
    else if (look == "splash.3")
        splashGuitar(c, s.timeSec);
    else if (look == "bg.map")
        mapBackground(c, s.timeSec);
    else if (look == "bg.none" || look == "bg.splash") {
    } else {
        return false;
    }
    return true;
}

void ScreenPainter::paint(Canvas& c, const Control& root, const PaintState& s) const {
    if (!root.shown()) return;
    if (!paintBackground(c, root.look, s)) {
        backgroundClub(c, s.timeSec);
        if (s.beforeControl != nullptr) (*s.beforeControl)(root);
        paintControl(c, root, s);
    }
    paintTracks(c, root, s);
    if (root.look == "bg.map") paintRoad(c, root);
    for (const auto& child : root.children()) paintTree(c, *child, s);
    float x, y, w, h;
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
        const double frame = clip.currentFrame() + (clip.playing() ? s.tickFraction : 0.0f);
        const float dy = slideOffset(frame, clip.box);
        if (dy >= kStageHeight - clip.box.y) return;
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
        if (!ctl->look.starts_with("lane.button.") || !ctl->shown()) continue;
        const auto lane = laneFromName(std::string_view(ctl->look).substr(12));
        if (!lane) continue;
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
    const std::string_view look = ctl.look;
    const Box& b = ctl.box;
    const bool pressed =
        ctl.kind() == ControlKind::Button && static_cast<const Button&>(ctl).pressed;
    if (paintBackground(c, look, s)) return true;
    // The shown text, once per drawn control, for the looks that show it.
    const bool textual = look.starts_with("text.") || look == "tick" || look == "panel.info" ||
                         look == "field.input";
    const std::string text = textual ? shownText(ctl) : std::string();
    if (paintMenuLook(c, ctl, look, text, pressed, s)) return true;

    // Buttons
    if (look == "button") return button(c, b, ctl.caption, pressed), true;
    if (look == "button.small") return button(c, b, ctl.caption, pressed, ButtonStyle::Small), true;
    if (look == "button.back") return button(c, b, {}, pressed, ButtonStyle::Back), true;
    if (look == "button.close") return button(c, b, {}, pressed, ButtonStyle::Close), true;
    if (look.starts_with("button.icon.") && isIconName(look.substr(12))) {
        return button(c, b, ctl.caption, pressed, ButtonStyle::Icon, look.substr(12)), true;
    }
    if (look.starts_with("button.with.") && isIconName(look.substr(12))) {
        return button(c, b, ctl.caption, pressed, ButtonStyle::Primary, look.substr(12)), true;
    }
    // Panels
    if (look == "panel.board") return panelBoard(c, b), true;
    if (look == "panel.card") return panelCard(c, b), true;
    if (look == "panel.info") return infoPanel(c, fittedInfoBoard(c, ctl), text), true;
    // Text
    if (look == "text.title") return titleText(c, text, b), true;
    if (look == "text.heading") return captionText(c, text, b, type::heading, pal::goldPale), true;
    if (look == "text.caption") return captionText(c, text, b, type::caption), true;
    if (look == "text.body") return bodyText(c, text, b, type::body, TextAlign::Left, 0.0f), true;
    if (look == "text.message") {
        shadowedText(c, text, Font::BodyBold, type::body, pal::stageLight, b, TextAlign::Center,
                     0.5f);
        return true;
    }
    if (look == "text.figure.fans") return figure(c, FigureIcon::Fans, text, b), true;
    if (look == "text.figure.cash") {
        // The coin wears the player's currency: dollars in English, euros otherwise.
        return figure(c, FigureIcon::Cash, text, b, {}, s.language == "EN" ? "$" : "\u20ac"), true;
    }
    if (look == "text.figure.cash.usd") return figure(c, FigureIcon::Cash, text, b, {}, "$"), true;
    if (look == "text.figure.score") return figure(c, FigureIcon::Score, text, b), true;
    if (look == "text.figure.star") return figure(c, FigureIcon::Star, text, b), true;
    if (look == "field.input") return textBox(c, b, text, ctl.caption), true;
    // Pictures
    if (look == "logo") return logo(c, b, s.timeSec), true;
    if (look == "preload.bar") return progressBar(c, b, ctl.value), true;
    if (look == "lang.flag.es") return flagSpain(c, b), true;
    if (look == "lang.flag.en") return flagEnglish(c, b), true;
    if (look == "banner.placeholder") return bannerPlaceholder(c, b), true;
    // Play field
    if (look.starts_with("lane.button.")) {
        const auto lane = laneFromName(look.substr(12));
        if (lane) laneButton(c, *lane, b, pressed, s.timeSec);
        return lane.has_value();
    }
    if (look.starts_with("target.")) {
        const auto lane = laneFromName(look.substr(7));
        if (lane) target(c, *lane, b, s.timeSec);
        return lane.has_value();
    }
    if (look.starts_with("note.")) {
        const auto lane = laneFromName(look.substr(5));
        if (!lane) return false;
        Box at = b;
        if (ctl.kind() == ControlKind::Clip) {
            const auto& clip = static_cast<const Clip&>(ctl);
            if (clip.currentFrame() <= 1) return true;  // idle, out of play
            if (noteBoxAt_ && clip.playing()) {
                if (auto glided = noteBoxAt_(clip, clip.currentFrame() + s.tickFraction)) {
                    at = *glided;
                }
            }
        }
        return note(c, *lane, at), true;
    }
    if (look == "failbar") return failBar(c, b, s.timeSec), true;
    if (look == "starbar") return starBar(c, b, ctl.value), true;
    if (look == "text.score") return scoreFigure(c, b, text, s.language), true;
    const float introP = ctl.value + s.tickFraction / kIntroTicks;
    if (look == "songcard.art") {
        return songIntroArt(c, ctl.caption, introP, s.timeSec, s.language), true;
    }
    if (look == "text.songcard") {
        // The stage's look is "level.<key>": the card takes the band's colours from it.
        const std::string_view stage =
            ctl.parent() != nullptr ? std::string_view(ctl.parent()->look) : std::string_view();
        const std::string_view key = stage.starts_with("level.") ? stage.substr(6) : "";
        return songCardText(c, b, text, key, introP, s.timeSec), true;
    }
    if (look == "text.result") return resultText(c, b, text), true;
    if (look.starts_with("results.")) {
        const std::string_view what = look.substr(8);
        if (what == "panel") {
            return resultsPanel(c, b, ctl.caption, ctl.value, s.timeSec, s.language), true;
        }
        if (what == "starfans") {
            return resultsStarFans(c, b, ctl.caption, ctl.value, s.language), true;
        }
        if (what == "figure.score") {
            return resultsFigure(c, FigureIcon::Score, b, ctl.caption, ctl.value, s.language), true;
        }
        if (what == "figure.fans") {
            return resultsFigure(c, FigureIcon::Fans, b, ctl.caption, ctl.value, s.language), true;
        }
        if (what == "figure.cash") {
            return resultsFigure(c, FigureIcon::Cash, b, ctl.caption, ctl.value, s.language), true;
        }
        if (what.starts_with("lane.")) {
            if (auto lane = laneFromName(what.substr(5))) {
                resultsLane(c, *lane, b, ctl.caption, ctl.value, s.language);
                return true;
            }
        }
        if (what.starts_with("timing.")) {
            if (auto lane = laneFromName(what.substr(7))) {
                resultsTiming(c, *lane, b, ctl.caption, ctl.value, s.language);
                return true;
            }
        }
        return false;
    }
    if (look.starts_with("fx.")) {
        if (ctl.kind() != ControlKind::Clip) return true;
        const auto& clip = static_cast<const Clip&>(ctl);
        if (clip.currentFrame() <= 1) return true;
        const float p = clipProgress(clip, s.tickFraction);
        const std::string_view kind = look.substr(3);
        if (kind.starts_with("lane.")) {
            auto lane = laneFromName(kind.substr(5));
            if (lane) laneFlash(c, *lane, b, ctl.caption, p);
            return lane.has_value();
        }
        if (kind == "good")
            burst(c, Burst::Good, b, p, s.language);
        else if (kind == "bad")
            burst(c, Burst::Bad, b, p, s.language);
        else if (kind == "combo")
            burst(c, Burst::Combo, b, p, s.language);
        else if (kind == "guitar")
            burst(c, Burst::Guitar, b, p, s.language);
        else if (kind == "comboNeg")
            burst(c, Burst::ComboNeg, b, p, s.language);
        return true;
    }
    return false;
}

}  // namespace gira::art
