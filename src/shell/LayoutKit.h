// The pieces screens are laid out with: named controls with their boxes in stage coordinates, and
// the look ids and captions the art layer draws them by. Shared positions: buttons are at least 64
// high; nothing touches an edge.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Control.h"

namespace gira {

constexpr Box kBack{20, 20, 72, 72};    // bVolver: top left on every screen
constexpr Box kClose{388, 20, 72, 72};  // bBack of the two menus: top right
constexpr Box kTitle{100, 28, 280, 56};
constexpr Box kInfoPanel{30, 112, 420, 600};

Button& button(Control& parent, std::string name, Box box, std::string look,
               std::string caption = {});
TextField& field(Control& parent, std::string name, Box box, std::string look,
                 bool editable = false);
Graphic& graphic(Control& parent, std::string name, Box box, std::string look,
                 std::string caption = {});

// The English text for "EN", else the Spanish one.
std::string_view byLanguage(std::string_view idioma, std::string_view es, std::string_view en);

// A title drawn in the current language (drawn content, no control of the design).
void title(Control& root, std::string_view idioma, std::string_view es, std::string_view en);
// A paired ES/EN button: two buttons alike but for the caption (the English one named with "EN"
// appended).
void paired(Control& root, const std::string& name, Box box, std::string look, std::string es,
            std::string en);
// A drawn text of the current language (labels, hints; no control of the design).
void text(Control& root, std::string name, Box box, std::string look, std::string_view idioma,
          std::string_view es, std::string_view en);
// A Spanish and an English drawing on the frames "ES" (1) and "EN" (2) of a language panel.
void perLanguage(Clip& panel, const std::string& name, Box box, const std::string& look,
                 std::string_view es, std::string_view en);

// A panel with one frame labelled "ES" and one labelled "EN", each holding a text block (drawn
// by `textLook`, in `textBox` or else the panel's box).
Clip& addLanguagePanel(Control& parent, std::string name, Box box, std::string look,
                       std::string_view textES, std::string_view textEN,
                       const std::string& textLook = "text.page",
                       std::optional<Box> textBox = std::nullopt);
// A language panel that draws nothing itself: its frames carry a title and labels.
Clip& languageGroup(Control& root, const std::string& name, std::string_view titleES,
                    std::string_view titleEN);
// An information page: the page's text (Texts.h) on a language panel, and the back button.
void infoPage(Clip& root, std::string_view screenId);

// A column of wide menu buttons, each with its icon, captions in the current language.
struct MenuEntry {
    const char* name;
    const char* icon;
    const char* es;
    const char* en;
};

template <std::size_t N>
void menuColumn(Control& root, std::string_view idioma, const std::array<MenuEntry, N>& entries,
                float top = 140, float step = 100) {
    float y = top;
    for (const auto& e : entries) {
        button(root, e.name, {60, y, 360, 80}, std::string("button.with.") + e.icon,
               std::string(byLanguage(idioma, e.es, e.en)));
        y += step;
    }
}

}  // namespace gira
