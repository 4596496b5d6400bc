#include "tour/TourScreen.h"

#include <algorithm>
#include <string>

#include "levels/LevelInfo.h"
#include "shell/LayoutKit.h"

namespace gira {

void layOutTour(Clip& root, std::string_view idioma) {
    title(root, idioma, "Gira", "Tour");
    // A stop per level along a road across the map, level 1 at the bottom.
    for (const auto& level : levelTable()) {
        const Box& box = level.tour.gate;
        auto& gate = root.add(std::make_unique<Clip>(gateName(level), box, 3));
        gate.look = "gate";
        gate.caption = std::to_string(level.number);
        button(gate, "bBanned", box, "gate.locked", gate.caption).onFrames = {1};
        button(gate, "bJugar", box, "gate.open", gate.caption).onFrames = {2};
        button(gate, "bJugar2", box, "gate.done", gate.caption).onFrames = {3};
    }
    // Each gate's band under it (the top gate's beside it), and under that what opens it.
    for (const auto& level : levelTable()) {
        const Box& g = level.tour.gate;
        const bool top = g.y < 120;
        const float w = 170;
        const float x =
            top ? std::max(8.0f, g.x - w - 6) : std::clamp(g.x + g.w / 2 - w / 2, 8.0f, 472.0f - w);
        const float y = top ? g.y + 14 : g.bottom() - 2;
        const std::string n = std::to_string(level.number);
        graphic(root, "tBanda" + n, {x, y, w, 24}, "text.label.center", std::string(level.band));
        field(root, "tAbre" + n, {x, y + 22, w, 22}, "text.label.center").visible = false;
    }
    field(root, "tInfo", {30, 690, 420, 80}, "text.message");
    button(root, "bVolver", kBack, "button.back");
    // The contract offer slides in from the bottom: frames 2..8 enter, 9..14 leave.
    auto& mano = root.add(std::make_unique<Clip>("mMano", Box{20, 180, 440, 460}, 14));
    mano.look = "offer";
    mano.blocksTaps = true;  // the card covers the gates beneath it
    mano.setLabel(2, "entra");
    mano.setLabel(9, "sale");
    field(mano, "tUser", {50, 244, 380, 50}, "text.heading");
    field(mano, "tInfo", {50, 300, 380, 210}, "text.offer");
    // The buttons lie under their captions.
    button(mano, "bVolar", {50, 536, 180, 80}, "button.accept");
    button(mano, "bRechazar", {250, 536, 180, 80}, "button.decline");
    // Like every language panel, set to the language when the screen is entered, so the
    // captions do not change as the offer lands (its frame 8 sets them again).
    addLanguagePanel(mano, "mVolar", {50, 536, 180, 80}, "panel.caption", "¡Acepto!", "Deal!",
                     "text.caption.dark")
        .gotoAndStop(idioma);
    addLanguagePanel(mano, "mRechazar", {250, 536, 180, 80}, "panel.caption", "No, gracias",
                     "No, thanks", "text.caption")
        .gotoAndStop(idioma);
    // Off view on frames 1 and 14: nothing of the offer can be seen or tapped there.
    for (const auto& child : mano.children()) {
        for (int f = 2; f <= 13; ++f) child->onFrames.push_back(f);
    }
}

}  // namespace gira
