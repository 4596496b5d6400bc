// The looks of the menu screens: holders, rows, answers, guitars, gates, the offer, page texts.
#include <algorithm>
#include <charconv>
#include <string>

#include "art/Icons.h"
#include "art/LookTable.h"
#include "art/ScreenPainter.h"
#include "art/ShellLooks.h"
#include "art/SongCard.h"
#include "art/Type.h"
#include "art/Widgets.h"

namespace gira::art {

namespace {

// The guitar a family member names ("3" of "button.guitar.3"), 1..5; 0 when there is none.
int guitarNumber(std::string_view rest) {
    // n stays 0 when no digit is read. The length test turns away longer names whose start would
    // parse: "3x" gives 3 and "12" gives 12, yet both return 0.
    int n = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), n);
    return rest.size() == 1 && n >= 1 && n <= 5 ? n : 0;
}

// The size starts from captionSmall and is fitted to the box's width, then the text is centred in
// its height.
void label(Canvas& c, std::string_view text, const Box& b, TextAlign align) {
    shadowedText(c, text, Font::Display, fitSize(c, text, Font::Display, type::captionSmall, b.w),
                 pal::creamDim, b, align, 0.5f);
}

// Returning true marks the look as known, so a holder isn't taken for an unknown id.
bool holder(const LookCall&) {
    return true;  // drawn only through its children
}

// The gate's state is a template argument because a row holds a bare function pointer, which can
// carry no data of its own. Each state thus becomes a separate function.
template <GateLook Look>
bool gateLook(const LookCall& k) {
    gate(k.canvas, k.box(), k.control.caption, Look, k.pressed, k.state.timeSec);
    return true;
}

// A look drawing the control's shown text in its box.
template <void (*Draw)(Canvas&, const Box&, std::string_view)>
bool textLook(const LookCall& k) {
    Draw(k.canvas, k.box(), k.text());
    return true;
}

// The lambdas capture nothing, so they convert to LookPaint. In `return draw(...), true` the comma
// runs the drawing first and then yields true. The order of rows has no effect on lookup, but an
// id must not be used again here or in another table, as LookTable throws on duplicates.
constexpr LookRow kRows[] = {
    {"group", holder},
    {"gate", holder},
    {"panel.caption", holder},
    // The offer's card in place (the tree walk slides it with its children).
    {"offer", [](const LookCall& k) { return offerCard(k.canvas, k.box()), true; }},
    // Buttons
    {"button.gold",
     [](const LookCall& k) {
         return button(k.canvas, k.box(), k.control.caption, k.pressed, ButtonStyle::Gold), true;
     }},
    {"button.tile.",
     [](const LookCall& k) {
         // Checked before drawing, because a false result promises that nothing was drawn.
         if (!isIconName(k.rest)) return false;
         button(k.canvas, k.box(), k.control.caption, k.pressed, ButtonStyle::Tile, k.rest);
         return true;
     }},
    {"button.guitar.",
     [](const LookCall& k) {
         // "button.guitar.3" draws guitar 3, while "button.guitar.6" gives 0 and is refused as no
         // member of the family.
         const int n = guitarNumber(k.rest);
         if (n == 0) return false;
         guitarButton(k.canvas, k.box(), k.control.caption, n, k.pressed);
         return true;
     }},
    {"button.answer",
     [](const LookCall& k) { return answerPress(k.canvas, k.box(), k.pressed), true; }},
    {"button.accept",
     [](const LookCall& k) { return offerButton(k.canvas, k.box(), true, k.pressed), true; }},
    {"button.decline",
     [](const LookCall& k) { return offerButton(k.canvas, k.box(), false, k.pressed), true; }},
    {"gate.locked", gateLook<GateLook::Locked>},
    {"gate.open", gateLook<GateLook::Open>},
    {"gate.done", gateLook<GateLook::Done>},
    // Panels
    {"panel.guitar.",
     [](const LookCall& k) {
         const int n = guitarNumber(k.rest);
         if (n == 0) return false;
         guitarPanel(k.canvas, k.box(), n, k.state.timeSec);
         return true;
     }},
    {"panel.buy", [](const LookCall& k) { return buyPanel(k.canvas, k.box()), true; }},
    {"panel.owned", [](const LookCall& k) { return ownedPanel(k.canvas, k.box()), true; }},
    {"answer.mark",
     [](const LookCall& k) {
         // Only a clip has frames, so the kind is tested before the cast. Another kind of control
         // shows the face of frame 1.
         const int frame = k.control.kind() == ControlKind::Clip
                               ? static_cast<const Clip&>(k.control).currentFrame()
                               : 1;
         return answerFace(k.canvas, k.box(), frame, k.state.timeSec), true;
     }},
    {"art.quiz",
     [](const LookCall& k) { return quizArt(k.canvas, k.box(), k.state.timeSec), true; }},
    {"art.bands",
     [](const LookCall& k) { return bandsArt(k.canvas, k.box(), k.state.timeSec), true; }},
    {"art.band",
     [](const LookCall& k) {
         return bandPicture(k.canvas, k.box(), k.control.caption, k.state.timeSec), true;
     }},
    // Text
    {"text.page", textLook<pageText>},
    {"text.row.achievement", textLook<achievementRow>},
    {"tick", [](const LookCall& k) { return tickMark(k.canvas, k.box()), true; }},
    {"text.row", textLook<rankName>},
    {"text.row.score", textLook<rankScore>},
    {"text.question", textLook<questionBoard>},
    {"text.answer", textLook<answerText>},
    {"text.band", textLook<bandName>},
    {"text.label",
     [](const LookCall& k) { return label(k.canvas, k.text(), k.box(), TextAlign::Left), true; }},
    {"text.label.center",
     [](const LookCall& k) { return label(k.canvas, k.text(), k.box(), TextAlign::Center), true; }},
    {"text.caption.dark",
     [](const LookCall& k) {
         const Box& b = k.box();
         const std::string text = k.text();
         // The height caps the size too: a box 40 high allows at most 18.4 px. The fit width and
         // the drawn box both leave 12 at either side, so change them together.
         const float size = std::min(type::caption, b.h * 0.46f);
         k.canvas.text(text, Font::Display, fitSize(k.canvas, text, Font::Display, size, b.w - 24),
                       pal::woodDark, Box{b.x + 12, b.y + 2, b.w - 24, b.h}, TextAlign::Center,
                       0.5f);
         return true;
     }},
    {"text.figure",
     [](const LookCall& k) {
         return figure(k.canvas, FigureIcon::None, k.text(), k.box(), k.state.language), true;
     }},
    {"text.figure.timer",
     [](const LookCall& k) {
         const Box& b = k.box();
         // The clock takes 78% of the height, up to 50. In a box 50 high it is 39 wide and spans 4
         // to 43 from the left edge. The figure then starts at 51 and loses that much width, which
         // keeps the two apart.
         const float size = std::min(b.h * 0.78f, 50.0f);
         iconClock(k.canvas, b.x + size / 2 + 4, b.y + b.h / 2, size, pal::stageLight);
         figure(k.canvas, FigureIcon::None, k.text(),
                Box{b.x + size + 12, b.y, b.w - size - 12, b.h}, k.state.language);
         return true;
     }},
    {"text.offer",
     [](const LookCall& k) {
         shadowedText(k.canvas, k.text(), Font::BodyBold, type::body + 3, pal::cream, k.box(),
                      TextAlign::Center, 0.5f);
         return true;
     }},
    {"text.notice",
     [](const LookCall& k) {
         const Box& b = k.box();
         // The text starts further right as the box gets taller and ends 16 short of the right
         // edge. With a height of 50 it starts 62 in and is 78 narrower than the box.
         const Box t{b.x + b.h * 0.56f + 34, b.y, b.w - b.h * 0.56f - 50, b.h};
         captionText(k.canvas, k.text(), t, type::caption, pal::cream);
         return true;
     }},
};

}  // namespace

// The span points at the static table, so it stays valid for the whole run.
std::span<const LookRow> menuLooks() {
    return kRows;
}

}  // namespace gira::art
