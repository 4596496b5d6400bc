// The looks every screen shares: backgrounds, buttons, panels, text, figures and pictures.
#include <algorithm>
#include <optional>

#include "art/Draw.h"
#include "art/Icons.h"
#include "art/LookTable.h"
#include "art/Scenes.h"
#include "art/ScreenPainter.h"
#include "art/ShellLooks.h"
#include "art/Type.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {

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

// A button of one style with the control's caption; `icon` for the families with an icon.
template <ButtonStyle Style>
bool styledButton(const LookCall& k) {
    button(k.canvas, k.box(), k.control.caption, k.pressed, Style);
    return true;
}

template <ButtonStyle Style>
bool iconButton(const LookCall& k) {
    if (!isIconName(k.rest)) return false;
    button(k.canvas, k.box(), k.control.caption, k.pressed, Style, k.rest);
    return true;
}

// The icon of a figure field's look; nothing for a look that is no figure beside an icon.
std::optional<FigureIcon> figureIconOf(std::string_view look) {
    if (look == "text.figure.fans") return FigureIcon::Fans;
    if (look == "text.figure.cash" || look == "text.figure.cash.usd") return FigureIcon::Cash;
    if (look == "text.figure.score") return FigureIcon::Score;
    if (look == "text.figure.star") return FigureIcon::Star;
    return std::nullopt;
}

// The figures beside their icons on one card (the shown figure fields under one parent) share
// one size, the smallest any of them needs (never below this field's own floor), and one icon
// size: when one figure has to give up its icon (or take a smaller one), the others do too.
struct SharedFigure {
    float size = 0;   // 0: no cap
    float icon = -1;  // below 0: no cap
};

SharedFigure sharedFigure(const LookCall& k) {
    const Control* parent = k.control.parent();
    if (parent == nullptr) return {};
    SharedFigure shared;
    for (const auto& peer : parent->children()) {
        const auto icon = figureIconOf(peer->look);
        if (!icon || !peer->presentInParent() || peer->kind() != ControlKind::TextField) continue;
        const FigureFit fit =
            fitFigure(k.canvas, *icon, shownText(*peer), peer->box, k.state.language);
        shared.size = shared.size == 0 ? fit.size : std::min(shared.size, fit.size);
        shared.icon = shared.icon < 0 ? fit.iconSize : std::min(shared.icon, fit.iconSize);
    }
    const auto icon = figureIconOf(k.control.look);
    const float own =
        fitFigure(k.canvas, icon.value_or(FigureIcon::None), "0", k.box(), k.state.language)
            .designed;
    if (shared.size > 0) shared.size = std::max(shared.size, own * 0.6f);
    return shared;
}

void sharedFigureLook(const LookCall& k, FigureIcon icon, std::string_view cashSymbol) {
    const SharedFigure shared = sharedFigure(k);
    figure(k.canvas, icon, k.text(), k.box(), k.state.language, {}, cashSymbol, shared.size,
           shared.icon);
}

template <FigureIcon Icon>
bool figureLook(const LookCall& k) {
    sharedFigureLook(k, Icon, "\u20ac");
    return true;
}

constexpr LookRow kRows[] = {
    // Backgrounds
    {"bg.club", [](const LookCall& k) { return backgroundClub(k.canvas, k.state.timeSec), true; },
     true},
    {"bg.stage", [](const LookCall& k) { return backgroundStage(k.canvas, k.state.timeSec), true; },
     true},
    {"splash.1",
     [](const LookCall& k) { return splashLogoOnStage(k.canvas, k.state.timeSec), true; }, true},
    {"splash.2", [](const LookCall& k) { return splashCrowd(k.canvas, k.state.timeSec), true; },
     true},
    {"splash.3", [](const LookCall& k) { return splashGuitar(k.canvas, k.state.timeSec), true; },
     true},
    {"bg.map", [](const LookCall& k) { return mapBackground(k.canvas, k.state.timeSec), true; },
     true},
    {"bg.none", [](const LookCall&) { return true; }, true},
    {"bg.splash", [](const LookCall&) { return true; }, true},
    // Buttons
    {"button",
     [](const LookCall& k) {
         return button(k.canvas, k.box(), k.control.caption, k.pressed), true;
     }},
    {"button.small", styledButton<ButtonStyle::Small>},
    {"button.back",
     [](const LookCall& k) {
         return button(k.canvas, k.box(), {}, k.pressed, ButtonStyle::Back), true;
     }},
    {"button.close",
     [](const LookCall& k) {
         return button(k.canvas, k.box(), {}, k.pressed, ButtonStyle::Close), true;
     }},
    {"button.icon.", iconButton<ButtonStyle::Icon>},
    {"button.with.", iconButton<ButtonStyle::Primary>},
    // Panels
    {"panel.board", [](const LookCall& k) { return panelBoard(k.canvas, k.box()), true; }},
    {"panel.card", [](const LookCall& k) { return panelCard(k.canvas, k.box()), true; }},
    {"panel.info",
     [](const LookCall& k) {
         return infoPanel(k.canvas, infoBoard(k.canvas, k.control), k.text()), true;
     }},
    // Text
    {"text.title", [](const LookCall& k) { return titleText(k.canvas, k.text(), k.box()), true; }},
    {"text.heading",
     [](const LookCall& k) {
         return captionText(k.canvas, k.text(), k.box(), type::heading, pal::goldPale), true;
     }},
    {"text.caption",
     [](const LookCall& k) {
         return captionText(k.canvas, k.text(), k.box(), type::caption), true;
     }},
    {"text.body",
     [](const LookCall& k) {
         return bodyText(k.canvas, k.text(), k.box(), type::body, TextAlign::Left, 0.0f), true;
     }},
    {"text.message",
     [](const LookCall& k) {
         shadowedText(k.canvas, k.text(), Font::BodyBold, type::body, pal::stageLight, k.box(),
                      TextAlign::Center, 0.5f);
         return true;
     }},
    {"text.figure.fans", figureLook<FigureIcon::Fans>},
    // The coin wears the player's currency: dollars in English, euros otherwise.
    {"text.figure.cash",
     [](const LookCall& k) {
         sharedFigureLook(k, FigureIcon::Cash, k.state.language == "EN" ? "$" : "\u20ac");
         return true;
     }},
    {"text.figure.cash.usd",
     [](const LookCall& k) { return sharedFigureLook(k, FigureIcon::Cash, "$"), true; }},
    {"text.figure.score", figureLook<FigureIcon::Score>},
    {"text.figure.star", figureLook<FigureIcon::Star>},
    {"field.input",
     [](const LookCall& k) {
         return textBox(k.canvas, k.box(), k.text(), k.control.caption), true;
     }},
    // Pictures
    {"logo", [](const LookCall& k) { return logo(k.canvas, k.box(), k.state.timeSec), true; }},
    {"preload.bar",
     [](const LookCall& k) { return progressBar(k.canvas, k.box(), k.control.value), true; }},
    {"lang.flag.es", [](const LookCall& k) { return flagSpain(k.canvas, k.box()), true; }},
    {"lang.flag.en", [](const LookCall& k) { return flagEnglish(k.canvas, k.box()), true; }},
    {"banner.placeholder",
     [](const LookCall& k) { return bannerPlaceholder(k.canvas, k.box()), true; }},
};

}  // namespace

std::span<const LookRow> basicLooks() {
    return kRows;
}

}  // namespace gira::art
