#include "shop/GuitarShop.h"

#include <string>

#include "levels/Rewards.h"
#include "platform/Flags.h"
#include "shell/GameShell.h"
#include "shell/Texts.h"

namespace gira {

namespace {

// buyItem1..buyItem5: the purchase of guitar k at its price.
void buy(GameShell& shell, Clip& root, const Guitar& guitar) {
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

}  // namespace

void installGuitarShop(GameShell& shell) {
    for (const Guitar& guitar : guitarTable()) {
        const std::string page = "item" + std::to_string(guitar.number);
        shell.addSetup(page, [&shell, &guitar](Clip& root) {
            auto* compra = root.findAs<Clip>("mCompra");
            auto* comprado = root.findAs<Clip>("mComprado");
            if (compra == nullptr || comprado == nullptr) return;
            const std::string idioma = shell.getIdioma();
            // The panel's frames bind their buttons on entry; "KO" writes the message.
            auto purchase = [&shell, &root, &guitar] { buy(shell, root, guitar); };
            compra->setScript(1, [compra, purchase] {
                compra->stop();
                if (auto* b = compra->findAs<Button>("bComprar"))
                    b->onTap.bind("compraGuitarra", purchase);
            });
            compra->setScript(2, [compra, purchase] {
                compra->stop();
                if (auto* b = compra->findAs<Button>("bBuy"))
                    b->onTap.bind("compraGuitarra", purchase);
            });
            compra->setScript(3, [compra, &shell] {
                compra->stop();
                setText(*compra, "tInfo",
                        std::string(inLanguage(shell.getIdioma(), "No tienes suficiente dinero",
                                               "You don't have enough money")));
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
        });
    }
}

}  // namespace gira
