// Draws one screen: its background, then every shown control of its display tree in tree order,
// each by its `look` id, found in the look table (art/LookTable.h). A look says how a control is
// drawn; the vocabulary:
//
//   Backgrounds (on the screen's root, or a full-stage Graphic):
//     "bg.club" (the default), "bg.stage" (play field), "bg.map" (the tour's night map; a road is
//     drawn through the centres of the root's "gate" children in tree order), "splash.1" logo on
//     a stage, "splash.2" crowd and lights, "splash.3" guitar, "bg.splash" and "bg.none"
//     (nothing).
//   Holders, drawn only through their children: "group", "gate", "panel.caption".
//   Buttons: "button" (big menu button, `caption` in the display face), "button.small",
//     "button.gold" (buying, the overall ranking), "button.back" (round, arrow), "button.close"
//     (round, cross), "button.icon.<icon>" (round, an icon), "button.with.<icon>" (a big button,
//     icon and caption centred together), "button.tile.<icon>" (icon above a small caption),
//     "button.guitar.<1..5>" (the shop's guitar, caption "name\rdetail"), "button.answer" (a quiz
//     answer's touch area: only a darkening when pressed), "button.accept", "button.decline"
//     (the offer's buttons; their captions lie above them), "gate.locked", "gate.open",
//     "gate.done" (a tour stop, caption = level number).
//     <icon>: fans cash score star guitar shop pick back close info lock play tour quiz amp clubs
//     trophy ranking apps web bands credits clock check settings facebook twitter bio flag.es
//     flag.en.
//   Panels: "panel.board" (a dark lit board), "panel.card" (a lighter inset card),
//     "panel.info" (a board with `caption` as multi-line body text, scrolled to the top; only
//     as tall as its shown "text.page" children need, standing a little above the middle of its
//     box, its children drawn moved with it),
//     "panel.guitar.<1..5>" (a board with the guitar at its top), "panel.buy", "panel.owned",
//     "answer.mark" (a quiz answer's face by frame: 1 plain, 2 right, 3 wrong), "offer" (the
//     contract card: a clip that slides with its children, in from below over frames 2..8 and
//     out over 9..14, off view on 1 and 14).
//   Text (from `caption`, or from a text field's displayed text): "text.title", "text.heading",
//     "text.body", "text.page" (first line a heading, then paragraphs, padded), "text.message"
//     (a notice in warm light), "text.caption", "text.caption.dark" (on gold), "text.label",
//     "text.label.center" (small labels over fields and figures), "text.notice" (the owned
//     notice), "text.band" (a band's or club's name), "text.offer", "text.question",
//     "text.answer", "text.row.achievement" ("name\t+fans", with an empty tick slot), "tick"
//     (the earned mark), "text.row", "text.row.score",
//     "text.figure" (no icon), "text.figure.fans", "text.figure.cash" (the coin in the
//     language's currency: $ in English, € otherwise), "text.figure.cash.usd",
//     "text.figure.score", "text.figure.star", "text.figure.timer" (a hero figure with its icon),
//     "field.input" (an editable text box; a text field's `caption` is its placeholder).
//   Pictures: "logo", "preload.bar" (a progress bar filled to `value`, 0..1), "lang.flag.es",
//     "lang.flag.en", "banner.placeholder", "art.quiz", "art.bands", "art.band" (one band's
//     picture in its song card's theme; `caption` the level key).
//   Play field: "lane.button.<Lane>" (also draws the lane's track up to its parent's top),
//     "note.<Lane>", "target.<Lane>", "failbar", "starbar" (filled to `value` = the star-bar
//     scale), "text.score", "text.songcard", "text.result", "fx.good", "fx.bad", "fx.combo",
//     "fx.guitar", "fx.comboNeg" (clips: idle on frame 1, the burst plays over frames 2..last),
//     "fx.lane.<Lane>" (a lane's flash; `caption` hit, miss or wrong).
//     <Lane> is Verde, Roja, Rosa, Azul or Naranja.
//   Level intro and results (`value` is the progress 0..1): "songcard.art" (`caption` the level
//     key), "results.panel" (`caption` the song card), "results.starfans", "results.figure.score",
//     "results.figure.fans", "results.figure.cash", "results.lane.<Lane>" (captions in
//     art/Results.h).
//
// A control with no look (or an unknown one) is drawn by its kind: a Button as "button" with its
// caption, a TextField as body text (masked fields show bullets), a Graphic and a Clip as
// nothing of their own (a clip's children are still drawn). Notes idle on frame 1 are not drawn.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "art/LookTable.h"
#include "engine/Control.h"
#include "platform/BannerAds.h"
#include "platform/Canvas.h"

namespace gira::art {

struct PaintState {
    std::string_view language;  // "ES", "EN", or empty before the choice
    double timeSec = 0;         // for idle animation (lights, pulses)
    float tickFraction = 0;     // 0..1: how far the display is between the last tick and the next
    const BannerAds* banner = nullptr;  // a shown placeholder banner is drawn on top
    // Told of each control just before it is drawn (layout probes).
    const std::function<void(const Control&)>* beforeControl = nullptr;
};

class ScreenPainter {
  public:
    // Where a note lies at a fractional frame of its run (frame + tickFraction). Set by the app
    // from the rhythm code, so notes glide between ticks; without it a note is drawn at its box.
    using NoteBoxAt = art::NoteBoxAt;
    void setNoteBoxAt(NoteBoxAt fn) { noteBoxAt_ = std::move(fn); }

    void paint(Canvas& canvas, const Control& root, const PaintState& state) const;
    // Draws only the screen's backdrop (its root's background look, the club's when it has
    // none): what fills the margins beside a stage that keeps its shape.
    void paintBackdrop(Canvas& canvas, const Control& root, const PaintState& state) const;

    // Draws one control (not its children) as its look says, or by its kind.
    void paintControl(Canvas& canvas, const Control& control, const PaintState& state) const;
    // Draws one control by its look; false (and nothing drawn) when the look is not one of the
    // vocabulary above.
    bool paintLook(Canvas& canvas, const Control& control, const PaintState& state) const;

  private:
    void paintTree(Canvas& canvas, const Control& control, const PaintState& state) const;
    void paintTracks(Canvas& canvas, const Control& root, const PaintState& state) const;
    // Draws the root's look when it is a background; false otherwise.
    bool paintBackground(Canvas& canvas, const Control& root, const PaintState& state) const;
    void paintRoad(Canvas& canvas, const Control& root) const;
    NoteBoxAt noteBoxAt_;
};

// The text a control shows: a text field's displayed text (bullets when masked), else its caption.
std::string shownText(const Control& control);

// "Turn your phone upright" in the language (Spanish but for "EN") over a veil across `area`
// (the whole output in stage coordinates), for a touch screen held wider than tall.
void paintTurnUpright(Canvas& canvas, const Box& area, std::string_view language);

}  // namespace gira::art
