// Draws one screen: its background, then every shown control of its display tree in tree order,
// each by its `look` id. A look says how a control is drawn; the vocabulary:
//
//   Backgrounds (on the screen's root, or a full-stage Graphic):
//     "bg.club" (the default), "bg.stage" (play field), "splash.1" logo on a stage,
//     "splash.2" crowd and lights, "splash.3" guitar, "bg.none" (nothing).
//   Buttons: "button" (big menu button, `caption` in the display face), "button.small",
//     "button.back" (round, arrow), "button.close" (round, cross), "button.icon.<name>" (round,
//     an icon: fans cash score star guitar pick back close info lock play amp quiz tour shop
//     clubs), "button.with.<icon>" (a big button with an icon before its caption).
//   Panels: "panel.board" (a dark lit board), "panel.card" (a lighter inset card),
//     "panel.info" (a board with `caption` as multi-line body text, scrolled to the top).
//   Text (from `caption`, or from a text field's displayed text): "text.title", "text.heading",
//     "text.body", "text.message" (a notice in warm light), "text.caption",
//     "text.figure.fans", "text.figure.cash", "text.figure.cash.usd", "text.figure.score",
//     "text.figure.star" (a hero figure with its icon), "field.input" (an editable text box; a
//     text field's `caption` is its placeholder).
//   Pictures: "logo", "preload.bar" (a progress bar filled to `value`, 0..1), "lang.flag.es",
//     "lang.flag.en", "banner.placeholder".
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

#include "engine/Control.h"
#include "platform/BannerAds.h"
#include "platform/Canvas.h"

namespace gira::art {

struct PaintState {
    std::string_view language;  // "ES", "EN", or empty before the choice
    double timeSec = 0;         // for idle animation (lights, pulses)
    float tickFraction = 0;     // 0..1: how far the display is between the last tick and the next
    const BannerAds* banner = nullptr;  // a shown placeholder banner is drawn on top
};

class ScreenPainter {
  public:
    // Where a note lies at a fractional frame of its run (frame + tickFraction). Set by the app
    // from the rhythm code, so notes glide between ticks; without it a note is drawn at its box.
    using NoteBoxAt = std::function<std::optional<Box>(const Clip& note, double frame)>;
    void setNoteBoxAt(NoteBoxAt fn) { noteBoxAt_ = std::move(fn); }

    void paint(Canvas& canvas, const Control& root, const PaintState& state) const;

    // Draws one control (not its children) as its look says.
    void paintControl(Canvas& canvas, const Control& control, const PaintState& state) const;

  private:
    void paintTree(Canvas& canvas, const Control& control, const PaintState& state) const;
    void paintTracks(Canvas& canvas, const Control& root, const PaintState& state) const;
    bool paintBackground(Canvas& canvas, std::string_view look, const PaintState& state) const;
    NoteBoxAt noteBoxAt_;
};

// The text a control shows: a text field's displayed text (bullets when masked), else its caption.
std::string shownText(const Control& control);

}  // namespace gira::art
