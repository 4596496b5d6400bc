// Where a screen's texts land: the screen is painted onto a canvas that draws nothing, measures
// with a real canvas's fonts, and keeps each text as laid out (its lines and their boxes), who
// drew it, and the panels drawn before it. The `dump` command's layout fields and the layout
// checks read it.
#pragma once

#include <string>
#include <vector>

#include "art/ScreenPainter.h"
#include "engine/Control.h"
#include "platform/Canvas.h"

namespace gira::art {

struct DrawnText {
    const Control* control = nullptr;
    int order = 0;  // paint order among texts and panels
    std::string utf8;
    Font font = Font::Body;
    float sizePx = 0;
    float designedPx = 0;  // the size asked for before fitting (= sizePx when not shrunk)
    std::vector<std::string> lines;
    std::vector<Box> lineBoxes;  // each drawn line's box (its width as measured, a line high)
    Box box;                     // the union of the line boxes
    bool clipped = false;        // an ellipsis stands for what did not fit
};

struct DrawnPanel {
    const Control* control = nullptr;
    int order = 0;
    Box box;
};

struct ScreenLayout {
    std::vector<DrawnText> texts;
    std::vector<DrawnPanel> panels;  // boards, cards, buttons, fields, the offer's card
};

// Paints `root` as `painter` would and returns where its texts and panels went. `measure` gives
// text widths and line heights (nothing is drawn on it). A text drawn twice in a row by one
// control (its shadow, a glow) counts once.
ScreenLayout probeLayout(const ScreenPainter& painter, Canvas& measure, const Control& root,
                         const PaintState& state);

// Whether a control's look draws a surface texts may sit on.
bool isPanelLook(const Control& control);

}  // namespace gira::art
