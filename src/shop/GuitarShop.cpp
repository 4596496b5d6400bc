#include "shop/GuitarShop.h"

#include <algorithm>
#include <string>

#include "levels/Rewards.h"
#include "platform/Figures.h"
#include "platform/Flags.h"
#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"
#include "shell/Texts.h"
#include "shop/ShopScreens.h"

namespace gira {

namespace {

// buyItem1..buyItem5: the purchase of guitar k at its price.
void buy(ScreenContext& shell, Clip& root, const Guitar& guitar) {
    auto* compra = root.findAs<Clip>("mCompra");
    auto* comprado = root.find("mComprado");
    if (compra != nullptr) compra->visible = false;
    if (comprado != nullptr) comprado->visible = true;
    // Guitar 1 is owned from the start: its purchase only swaps the panels.
    if (guitar.number == 1) return;
    PlayerProfile& profile = shell.profile();
    // One action: for a guest the record's "items" and "cash" are saved together or not at all.
    profile.asOneAction([&profile, &guitar] {
        profile.compraItem(guitar.number);  // the flag, and for a guest the record's "items"
        profile.putCash(-guitar.price);     // for a guest the record's "cash"
    });
    shell.server().uploadItem(
        profile.getUser(), std::string(guitar.key), guitar.price,
        [&shell](const form::Values& v) { shell.replies().dataOnSaveItem(v); });
}

// A guitar's page on every entry: the owned notice, or the buy panel on "KO" turned to the buy
// button of the language when the cash is enough.
void setUpGuitarPage(ScreenContext& shell, Clip& root, const Guitar& guitar) {
    const std::string idioma = shell.getIdioma();
    showLanguage(root, "info", idioma);
    showLanguage(root, "mComprado", idioma);
    auto* compra = root.findAs<Clip>("mCompra");
    auto* comprado = root.findAs<Clip>("mComprado");
    if (compra == nullptr || comprado == nullptr) return;
    // The panel's frames bind their buttons on entry; "KO" writes the message.
    auto purchase = [&shell, &root, &guitar] { buy(shell, root, guitar); };
    compra->setScript(1, [compra, purchase] {
        compra->stop();
        if (auto* b = compra->findAs<Button>("bComprar")) b->onTap.bind("compraGuitarra", purchase);
    });
    compra->setScript(2, [compra, purchase] {
        compra->stop();
        if (auto* b = compra->findAs<Button>("bBuy")) b->onTap.bind("compraGuitarra", purchase);
    });
    compra->setScript(3, [compra, &shell, &guitar] {
        compra->stop();
        // The refusal, and how much more the page asks for.
        const std::string& idioma = shell.getIdioma();
        const long long missing =
            std::max(0LL, static_cast<long long>(guitar.cashAsked) -
                              static_cast<long long>(shell.profile().getCash()));
        const std::string amount = groupedFigure(missing, idioma);
        setText(*compra, "tInfo",
                std::string(inLanguage(idioma, "No tienes suficiente dinero",
                                       "You don't have enough money")) +
                    std::string(inLanguage(idioma, "\rTe faltan " + amount + " €",
                                           "\rYou need $" + amount + " more")));
    });
    // 1. The panel starts on "KO".
    compra->gotoAndStop("KO");
    // 2. A guitar whose flag is 0 can be bought; any other value means owned.
    const auto& items = shell.profile().getItems();
    const bool notOwned = flagClearAt(items, guitar.number);
    compra->visible = notOwned;
    comprado->visible = !notOwned;
    // 3. The page's panels in the language.
    if (auto* info = root.findAs<Clip>("info")) info->gotoAndStop(idioma);
    comprado->gotoAndStop(idioma);
    // 4. Enough cash shows the buy button of the language.
    if (shell.profile().getCash() >= guitar.cashAsked) compra->gotoAndStop(idioma);
}

}  // namespace

void installGuitarShop(ScreenContext& shell) {
    shell.addScreen(
        {.id = screen::kMenuItems,
         .back = screen::kMenu2,
         .what = "guitar shop",
         .layout = layOutShop,
         .setUp = [&shell](Clip& root) {
             const auto& items = shell.profile().getItems();
             for (const Guitar& g : guitarTable()) {
                 if (auto* b = root.findAs<Button>("bItem" + std::to_string(g.number))) {
                     b->caption =
                         guitarCaption(g, shell.getIdioma(), !flagClearAt(items, g.number));
                 }
             }
             setText(root, "tCash", decimalText(shell.profile().getCash()));
             for (int k = 1; k <= kGuitarCount; ++k) {
                 const ScreenId page = screen::kItems[static_cast<std::size_t>(k - 1)];
                 bindTap(root, "bItem" + std::to_string(k), gotoName(page),
                         [&shell, page] { shell.gotoScreen(page); });
             }
             bindTap(root, "bInfo", "gotoInfoItems",
                     [&shell] { shell.gotoScreen(screen::kInfoItems); });
         }});
    shell.addScreen(
        {.id = screen::kInfoItems,
         .back = screen::kMenuItems,
         .what = "its information page",
         .layout = [](Clip& root, std::string_view) { infoPage(root, "infoItems"); },
         .setUp = [&shell](Clip& root) { showLanguage(root, "info", shell.getIdioma()); }});
    for (const Guitar& guitar : guitarTable()) {
        const std::string n = std::to_string(guitar.number);
        shell.addScreen(
            {.id = screen::kItems[static_cast<std::size_t>(guitar.number - 1)],
             .back = screen::kMenuItems,
             .what = "guitar " + n,
             .layout = [&guitar](
                           Clip& root,
                           std::string_view idioma) { layOutGuitarPage(root, guitar, idioma); },
             .setUp = [&shell, &guitar](Clip& root) { setUpGuitarPage(shell, root, guitar); }});
    }
}

}  // namespace gira
