// Text entry on a phone in the page: the page keeps a hidden text field (index.html, #typing)
// that takes the focus while a game text field does, which makes the phone show its keyboard.
// Phones' keyboards mostly deliver text as input events (their key events say only "229"), so
// the page hands that text here, and it reaches the game as SDL text and Backspace events.
// Desktop keyboards keep reaching SDL through their own key events.
#pragma once

namespace gira {

// Focuses (on) or blurs (off) the hidden field.
void showWebKeyboard(bool on);

}  // namespace gira
