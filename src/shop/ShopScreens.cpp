#include "shop/ShopScreens.h"

#include <string>

#include "shell/LayoutKit.h"
#include "shell/Texts.h"

namespace gira {

namespace {

std::string priceText(const Guitar& g, std::string_view idioma) {
    const std::string point = idioma == "EN" ? "." : ",";
    const int tenths = g.multiplierTenths % 10;
    const std::string mult = "x" + std::to_string(g.multiplierTenths / 10) +
                             (tenths != 0 ? point + std::to_string(tenths) : std::string());
    if (g.price == 0) {
        return mult + std::string(byLanguage(idioma, " · la de casa", " · your own"));
    }
    return mult + " · " +
           (idioma == "EN" ? "$" + std::to_string(g.price) : std::to_string(g.price) + " €");
}

}  // namespace

void layOutShop(Clip& root, std::string_view idioma) {
    title(root, idioma, "Tienda", "Shop");
    for (const auto& g : guitarTable()) {
        button(root, "bItem" + std::to_string(g.number),
               {40, 116 + float(g.number - 1) * 104, 400, 88},
               "button.guitar." + std::to_string(g.number), guitarCaption(g, idioma, false));
    }
    // The player's cash, under the list.
    graphic(root, "cashCard", {112, 642, 344, 96}, "panel.card");
    text(root, "labelCash", {128, 650, 150, 80}, "text.label", idioma, "Tu dinero", "Your cash");
    field(root, "tCash", {270, 652, 176, 76}, "text.figure.cash");
    button(root, "bInfo", {20, 654, 72, 72}, "button.icon.info");
    button(root, "bVolver", kBack, "button.back");
}

std::string guitarCaption(const Guitar& g, std::string_view idioma, bool owned) {
    if (!owned) return std::string(g.name) + "\r" + priceText(g, idioma);
    return std::string(g.name) + "\r" + std::string(byLanguage(idioma, "✔ Ya es tuya", "✔ Yours"));
}

void layOutGuitarPage(Clip& root, const Guitar& guitar, std::string_view idioma) {
    title(root, idioma, "Tienda", "Shop");
    const std::string n = std::to_string(guitar.number);
    const PageText t = pageText("item" + n);
    const Box panel{30, 108, 420, 444};
    addLanguagePanel(root, "info", panel, "panel.guitar." + n, t.es, t.en, "text.page",
                     Box{panel.x, panel.y + 200, panel.w, panel.h - 200});
    auto& compra = root.add(std::make_unique<Clip>("mCompra", Box{60, 568, 360, 104}, 3));
    compra.look = "panel.buy";
    compra.setLabel(1, "ES");
    compra.setLabel(2, "EN");
    compra.setLabel(3, "KO");
    button(compra, "bComprar", {90, 580, 300, 80}, "button.gold", "Comprar").onFrames = {1};
    button(compra, "bBuy", {90, 580, 300, 80}, "button.gold", "Buy").onFrames = {2};
    field(compra, "tInfo", {72, 580, 336, 80}, "text.message").onFrames = {3};
    addLanguagePanel(root, "mComprado", {60, 568, 360, 104}, "panel.owned", "¡Ya es tuya!",
                     "It's yours!", "text.notice");
    button(root, "bVolver", kBack, "button.back");
}

}  // namespace gira
