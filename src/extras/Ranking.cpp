#include "extras/Ranking.h"

#include <string>

#include "levels/LevelInfo.h"
#include "protocol/ServerPaths.h"
#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"

namespace gira {

namespace {

constexpr const char* kScreen = "ranking";

void setField(Control& root, const std::string& path, const std::optional<std::string>& value) {
    if (!value) return;  // a field the reply lacks keeps what it showed
    setText(root, path, *value);
}

void layOutChoice(Clip& root, std::string_view idioma) {
    title(root, idioma, "Clasificaciones", "Rankings");
    text(root, "hint", {40, 110, 400, 40}, "text.label.center", idioma,
         "Elige un nivel o la general", "Choose a level or the overall one");
    // Two a row, one per level, and the overall ranking in the slot after the last level.
    const auto slot = [](int i) {
        const int row = (i - 1) / 2;
        return Box{i % 2 ? 40.0f : 250.0f, 160 + float(row) * 104, 190, 84};
    };
    for (int i = 1; i <= kLevelCount; ++i) {
        button(root, "bNivel" + std::to_string(i), slot(i), "button", "Nivel " + std::to_string(i));
        button(root, "bLevel" + std::to_string(i), slot(i), "button", "Level " + std::to_string(i));
    }
    button(root, "bTotal", slot(kLevelCount + 1), "button.gold",
           std::string(byLanguage(idioma, "General", "Overall")));
    button(root, "bVolver", kBack, "button.back");
}

// The choice of ranking: a level's (by its button of the language) or the overall one.
void setUpChoice(ScreenContext& shell, Clip& root) {
    const std::string& idioma = shell.getIdioma();
    shell.shared().lev.clear();
    for (const auto& level : levelTable()) {
        const std::string n = std::to_string(level.number);
        setVisible(root, "bLevel" + n, idioma == "EN");
        setVisible(root, "bNivel" + n, idioma == "ES");
        const std::string key(level.key);
        std::string handler = "gotoLvl" + key.substr(3);
        auto choose = [&shell, key] {
            shell.shared().lev = key;
            shell.gotoScreen(kScreen);
        };
        bindTap(root, "bLevel" + n, handler, choose);
        bindTap(root, "bNivel" + n, handler, choose);
    }
    bindTap(root, "bTotal", "gotoTotal", [&shell] {
        shell.shared().lev = "total";
        shell.gotoScreen(kScreen);
    });
}

void layOutList(Clip& root, std::string_view) {
    // The rows are the server's texts in the server's order: no title, place or heading of ours.
    graphic(root, "board", {24, 108, 432, 580}, "panel.board");
    for (int i = 0; i < kRankingRows; ++i) {
        const float y = 140 + float(i) * 106;
        field(root, "Username" + std::to_string(i), {40, y, 270, 76}, "text.row");
        field(root, "Score" + std::to_string(i), {318, y, 122, 76}, "text.row.score");
    }
    button(root, "bVolver", kBack, "button.back");
}

void setUpList(ScreenContext& shell) {
    // Nothing is cleared before the reply; the back button works at once. A reply fills only
    // the entry that asked for it: after another choice, or after the player left, it would
    // show the wrong ranking.
    shell.server().loadRanking(shell.shared().lev,
                               shell.forThisScreen([&shell](const form::Values& reply) {
                                   shell.replies().listado(reply);
                               }));
}

}  // namespace

void installRanking(ScreenContext& shell) {
    shell.addScreen({.frame = 17,
                     .id = "menuRanking",
                     .back = "menuAmpli",
                     .what = "choice of ranking",
                     .layout = layOutChoice,
                     .setUp = [&shell](Clip& root) { setUpChoice(shell, root); }});
    shell.addScreen({.frame = 18,
                     .id = kScreen,
                     .back = "menuRanking",
                     .what = "ranking list",
                     .layout = layOutList,
                     .setUp = [&shell](Clip&) { setUpList(shell); }});
    shell.replies().hooks().onRanking = [&shell](const RankingRows& rows) {
        if (shell.screenId() != kScreen) return;
        for (int k = 0; k < kRankingRows; ++k) {
            const RankingRow& row = rows[static_cast<std::size_t>(k)];
            setField(shell.screen(), "Username" + std::to_string(k), row.name);
            setField(shell.screen(), "Score" + std::to_string(k), row.score);
        }
    };
}

}  // namespace gira
