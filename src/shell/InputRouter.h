// The player's input on the screen on show: a press and a release on the same button is a tap
// (a press that slides off shows the button released, and back on pressed again); a press on a
// text field gives it the focus and asks for text entry; typed text goes to the focused field,
// and a backspace takes off its last whole character. Presses and the focus belong to one screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Control.h"
#include "platform/InputEvent.h"

namespace gira {

class InputRouter {
  public:
    // `textEntry` is told to start (true) or stop (false) text entry.
    explicit InputRouter(std::function<void(bool)> textEntry) : textEntry_(std::move(textEntry)) {}

    void pointer(Clip& screen, const PointerEvent& event);
    // A tap on a named button of the screen: false when there is none or it is not shown.
    bool tap(Clip& screen, std::string_view path);
    void text(const TextEvent& event);
    // The screen is left: its presses are forgotten and its field loses the focus.
    void screenLeft();
    // The focused field while it is shown, else null.
    TextField* focusedField() const;

  private:
    struct Press {
        std::int64_t pointerId;
        Button* button;
    };
    // Ends the pointer's press, if it has one, and hands it back.
    std::optional<Press> release(std::int64_t pointerId);

    std::function<void(bool)> textEntry_;
    std::vector<Press> presses_;
    TextField* focused_ = nullptr;
};

}  // namespace gira
