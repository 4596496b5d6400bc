// How a control's `look` id finds its drawing: one table of ids, each naming one look or, when it
// ends in '.', a family of looks ("button.icon." takes every "button.icon.<icon>"). The rows are
// kept by what they draw (BasicLooks.cpp, MenuLooks.cpp, PlayLooks.cpp); ScreenPainter.h lists
// the vocabulary.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Control.h"
#include "platform/Canvas.h"

namespace gira::art {

struct PaintState;

// Where a playing note lies at a fractional frame of its run (see ScreenPainter::setNoteBoxAt).
using NoteBoxAt = std::function<std::optional<Box>(const Clip& note, double frame)>;

// One drawing of a look: the control, where and how it is drawn.
struct LookCall {
    Canvas& canvas;
    const Control& control;
    const PaintState& state;
    bool pressed;                // a pressed button
    std::string_view rest;       // for a family: what follows its id ("play" of "button.with.play")
    const NoteBoxAt* noteBoxAt;  // may be null
    const Box& box() const { return control.box; }
    // The control's shown text: a text field's displayed text, else its caption.
    std::string text() const;
};

// Draws the look; false (and nothing drawn) when `rest` names no member of the family.
using LookPaint = bool (*)(const LookCall& call);

struct LookRow {
    std::string_view id;  // ends in '.' for a family
    LookPaint paint;
    bool background = false;  // a screen's background (drawn for the root in place of bg.club)
};

class LookTable {
  public:
    // Refuses (std::logic_error) an id given twice.
    LookTable(std::initializer_list<std::span<const LookRow>> parts);

    // The row drawing `look`: its own, else that of the longest family it belongs to; null when
    // none. `rest` is set to what follows the family's id (empty for an own row).
    const LookRow* find(std::string_view look, std::string_view& rest) const;

  private:
    std::unordered_map<std::string_view, LookRow> rows_;
};

// The painter's table: every look of the vocabulary.
const LookTable& lookTable();

std::span<const LookRow> basicLooks();
std::span<const LookRow> menuLooks();
std::span<const LookRow> playLooks();

}  // namespace gira::art
