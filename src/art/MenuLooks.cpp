// The painter's looks of the menu screens (rows, answers, guitars, gates, offer, page texts).
#include <algorithm>
#include <charconv>
#include <string>

#include "art/Icons.h"
#include "art/ScreenPainter.h"
#include "art/ShellLooks.h"
#include "art/SongCard.h"
#include "art/Type.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {
int numberAfter(std::string_view look, std::string_view prefix) {
    int n = 0;
    const auto rest = look.substr(prefix.size());
    std::from_chars(rest.data(), rest.data() + rest.size(), n);
    return n;
}

// The guitar of a "….N" look, 1..5; 0 when there is none.
int guitarNumber(std::string_view look, std::string_view prefix) {
    const int n = numberAfter(look, prefix);
    return look.size() == prefix.size() + 1 && n >= 1 && n <= 5 ? n : 0;
}

void label(Canvas& c, std::string_view text, const Box& b, TextAlign align) {
    shadowedText(c, text, Font::Display, fitSize(c, text, Font::Display, type::captionSmall, b.w),
                 pal::creamDim, b, align, 0.5f);
}
}  // namespace

bool ScreenPainter::paintMenuLook(Canvas& c, const Control& ctl, std::string_view look,
                                  const std::string& text, bool pressed,
                                  const PaintState& s) const {
    const Box& b = ctl.box;
    // Holders: drawn only through their children.
    if (look == "group" || look == "gate" || look == "panel.caption") return true;
    // The offer's card in place (the tree walk slides it with its children).
    if (look == "offer") return offerCard(c, b), true;
    // Buttons
    if (look == "button.gold") return button(c, b, ctl.caption, pressed, ButtonStyle::Gold), true;
    if (look.starts_with("button.tile.") && isIconName(look.substr(12))) {
        return button(c, b, ctl.caption, pressed, ButtonStyle::Tile, look.substr(12)), true;
    }
    if (look.starts_with("button.guitar.") && guitarNumber(look, "button.guitar.") != 0) {
        return guitarButton(c, b, ctl.caption, numberAfter(look, "button.guitar."), pressed), true;
    }
    if (look == "button.answer") return answerPress(c, b, pressed), true;
    if (look == "button.accept") return offerButton(c, b, true, pressed), true;
    if (look == "button.decline") return offerButton(c, b, false, pressed), true;
    if (look == "gate.locked")
        return gate(c, b, ctl.caption, GateLook::Locked, pressed, s.timeSec), true;
    if (look == "gate.open")
        return gate(c, b, ctl.caption, GateLook::Open, pressed, s.timeSec), true;
    if (look == "gate.done")
        return gate(c, b, ctl.caption, GateLook::Done, pressed, s.timeSec), true;
    // Panels
    if (look.starts_with("panel.guitar.") && guitarNumber(look, "panel.guitar.") != 0) {
        return guitarPanel(c, b, numberAfter(look, "panel.guitar."), s.timeSec), true;
    }
    if (look == "panel.buy") return buyPanel(c, b), true;
    if (look == "panel.owned") return ownedPanel(c, b), true;
    if (look == "answer.mark") {
        const int frame =
            ctl.kind() == ControlKind::Clip ? static_cast<const Clip&>(ctl).currentFrame() : 1;
        return answerFace(c, b, frame, s.timeSec), true;
    }
    if (look == "art.quiz") return quizArt(c, b, s.timeSec), true;
    if (look == "art.bands") return bandsArt(c, b, s.timeSec), true;
    if (look == "art.band") return bandPicture(c, b, ctl.caption, s.timeSec), true;
    // Text
    if (!look.starts_with("text.") && look != "tick") return false;
    if (look == "text.page") return pageText(c, b, text), true;
    if (look == "text.row.achievement") return achievementRow(c, b, text), true;
    if (look == "tick") return tickMark(c, b), true;
    if (look == "text.row") return rankName(c, b, text), true;
    if (look == "text.row.score") return rankScore(c, b, text), true;
    if (look == "text.question") return questionBoard(c, b, text), true;
    if (look == "text.answer") return answerText(c, b, text), true;
    if (look == "text.band") return bandName(c, b, text), true;
    if (look == "text.label") return label(c, text, b, TextAlign::Left), true;
    if (look == "text.label.center") return label(c, text, b, TextAlign::Center), true;
    if (look == "text.caption.dark") {
        const float size = std::min(type::caption, b.h * 0.46f);
        c.text(text, Font::Display, fitSize(c, text, Font::Display, size, b.w - 24), pal::woodDark,
               Box{b.x + 12, b.y + 2, b.w - 24, b.h}, TextAlign::Center, 0.5f);
        return true;
    }
    if (look == "text.figure") return figure(c, FigureIcon::None, text, b), true;
    if (look == "text.figure.timer") {
        const float size = std::min(b.h * 0.78f, 50.0f);
        iconClock(c, b.x + size / 2 + 4, b.y + b.h / 2, size, pal::stageLight);
        figure(c, FigureIcon::None, text, Box{b.x + size + 12, b.y, b.w - size - 12, b.h});
        return true;
    }
    if (look == "text.offer") {
        shadowedText(c, text, Font::BodyBold, type::body + 3, pal::cream, b, TextAlign::Center,
                     0.5f);
        return true;
    }
    if (look == "text.notice") {
        const Box t{b.x + b.h * 0.56f + 34, b.y, b.w - b.h * 0.56f - 50, b.h};
        captionText(c, text, t, type::caption, pal::cream);
        return true;
    }
    return false;
}

}  // namespace gira::art
