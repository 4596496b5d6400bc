// What a screen's set-up does to its tree: language panels and paired buttons, texts, shown
// controls and tap handlers, each by path and only if the screen has the control.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Control.h"

namespace gira {

// Jumps a panel (frames labelled "ES" and "EN") to the frame of the language.
void showLanguage(Clip& panel, std::string_view idioma);
// The same for the panel at `path`, if the screen has it.
void showLanguage(Control& root, std::string_view path, std::string_view idioma);
// Shows the button of the current language (the English one is named with "EN" appended),
// hides its partner, and binds both to the same handler.
void pairButtons(Control& root, std::string_view name, std::string_view idioma,
                 const std::string& handlerId, const std::function<void()>& handler);
// A text field's text by path ("" when the screen has no such field), and setting it.
std::string fieldText(const Control& root, std::string_view path);
void setText(Control& root, std::string_view path, std::string text);
// Shows or hides a control by path, if the screen has it.
void setVisible(Control& root, std::string_view path, bool visible);
// Binds a button by path, if the screen has it.
void bindTap(Control& root, std::string_view path, const std::string& handlerId,
             const std::function<void()>& handler);
// The name of a handler that goes to a screen: "menuAmpli" -> "gotoMenuAmpli".
std::string gotoName(std::string_view screenId);

}  // namespace gira
