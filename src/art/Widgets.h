// Buttons, panels, text boxes, bars and flags: the one shape family every screen uses.
#pragma once

#include <string_view>

#include "art/Palette.h"
#include "platform/Canvas.h"

namespace gira::art {

enum class ButtonStyle {
    Primary,  // the big menu button (caption in the display face)
    Small,    // a secondary button (smaller caption)
    Back,     // the round back button (arrow), caption ignored
    Close,    // the round close button (cross), caption ignored
    Icon,     // a round button holding an icon
    Gold,     // the big button in gold: buying, the overall ranking
    Tile,     // a squarer button: its icon above a small caption
};

// Pressed buttons sink by a few pixels and darken; the shape never changes.
void button(Canvas& c, const Box& box, std::string_view caption, bool pressed,
            ButtonStyle style = ButtonStyle::Primary, std::string_view iconName = {});
// A dark board with a lit edge (menus, information pages, result boards).
void panelBoard(Canvas& c, const Box& box);
// A lighter inset card.
void panelCard(Canvas& c, const Box& box);
// An editable text box: dark well, lit rim, the text in the body face; `placeholder` is shown
// dimmed while the text is empty.
void textBox(Canvas& c, const Box& box, std::string_view text, std::string_view placeholder);
// A progress bar filled to `fraction` (clamped to 0..1).
void progressBar(Canvas& c, const Box& box, float fraction);
// The flags of the language screen.
void flagSpain(Canvas& c, const Box& box);
void flagEnglish(Canvas& c, const Box& box);
// The placeholder that stands where a banner ad would be.
void bannerPlaceholder(Canvas& c, const Box& box);

}  // namespace gira::art
