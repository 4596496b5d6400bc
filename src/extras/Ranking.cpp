/*
 * Builds two ranking screens and runs the requests behind them. A tap on the choice screen stores
 * a key in `shared().lev` and goes to the list, which reads that key for its title, its request to
 * the server and the replay of a tapped row. The layouts create the controls once, with
 * placeholders hidden; the set-ups then fill in what depends on the language and the key. A
 * ranking reply passes through `replies().listado`, and the rows are drawn from the `onRanking`
 * hook. One status field and a retry button tell of loading, emptiness and failure.
 */
#include "extras/Ranking.h"

#include <string>

#include "levels/LevelInfo.h"
#include "protocol/ServerPaths.h"
#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"

namespace gira {

namespace {

// Absent and empty differ: an empty string is written and blanks the field.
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
        // Slots count from 1, odd ones on the left: slot 1 is at (40, 160), slot 2 at (250, 160),
        // slot 3 starts the next row at (40, 264).
        const int row = (i - 1) / 2;
        return Box{i % 2 ? 40.0f : 250.0f, 160 + float(row) * 104, 190, 84};
    };
    // The buttons of both languages share one box, so the set-up has to hide one of each pair.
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
    // Each entry drops the earlier choice; a tap sets the key anew.
    shell.shared().lev.clear();
    for (const auto& level : levelTable()) {
        const std::string n = std::to_string(level.number);
        setVisible(root, "bLevel" + n, idioma == "EN");
        setVisible(root, "bNivel" + n, idioma == "ES");
        const std::string key(level.key);
        // Drops the first three characters of the key, so "abc4" would give "gotoLvl4". A key
        // shorter than three characters would make `substr` throw.
        std::string handler = "gotoLvl" + key.substr(3);
        // The key is captured by value because the tap comes long after this loop has ended. It is
        // stored before `gotoScreen`, since the list's set-up reads it.
        auto choose = [&shell, key] {
            shell.shared().lev = key;
            shell.gotoScreen(screen::kRanking);
        };
        bindTap(root, "bLevel" + n, handler, choose);
        bindTap(root, "bNivel" + n, handler, choose);
    }
    bindTap(root, "bTotal", "gotoTotal", [&shell] {
        // Not a level's key: where `levelByKey` finds no level, the list shows the overall titles
        // and offers no plays to watch.
        shell.shared().lev = "total";
        shell.gotoScreen(screen::kRanking);
    });
}

// A step of 100 with a height of 84 leaves 16 between rows: row 0 spans 178 to 262, row 1 starts
// at 278. The board ends at 686, so row 4, ending at 662, is the last that fits on it.
constexpr float kRowTop = 178, kRowStep = 100, kRowHeight = 84;

Box rowBox(int k) {
    return Box{36, kRowTop + float(k) * kRowStep, 408, kRowHeight};
}

// Ignores the language; texts that depend on it are set by `setUpList`. The board and `mPropia`
// are added before the row texts that lie over them, and the watch buttons after, each covering
// its whole row.
void layOutList(Clip& root, std::string_view) {
    // The title names the ranking; under it, its band and song (or all levels).
    field(root, "tTitulo", kTitle, "text.title");
    field(root, "tSubtitulo", {40, 100, 400, 40}, "text.label.center");
    graphic(root, "board", {24, 146, 432, 540}, "panel.board");
    // The player's own row, lit behind its place, name and score.
    graphic(root, "mPropia", rowBox(0), "panel.card").visible = false;
    for (int i = 0; i < kRankingRows; ++i) {
        const Box row = rowBox(i);
        // Control names count from 0 and places from 1: "Puesto0" shows "1". The three columns
        // have gaps of 4 and end at 404 of the row's 408.
        graphic(root, "Puesto" + std::to_string(i), {row.x, row.y, 48, row.h}, "text.caption",
                std::to_string(i + 1))
            .visible = false;
        field(root, "Username" + std::to_string(i), {row.x + 52, row.y, 226, row.h}, "text.row");
        field(root, "Score" + std::to_string(i), {row.x + 282, row.y, 122, row.h},
              "text.row.score");
    }
    // Loading, the empty ranking, an answer that did not come, a play that cannot be watched.
    field(root, "tEstado", {48, 290, 384, 170}, "text.message");
    button(root, "bReintentar", {120, 476, 240, 80}, "button").visible = false;
    // A tap on a row of a level's ranking watches that play.
    for (int i = 0; i < kRankingRows; ++i) {
        button(root, "bVer" + std::to_string(i), rowBox(i), "bg.none").visible = false;
    }
    button(root, "bVolver", kBack, "button.back");
}

std::string levelTitle(const std::string& lev, std::string_view idioma) {
    if (const LevelInfo* level = levelByKey(lev)) {
        return std::string(byLanguage(idioma, "Nivel ", "Level ")) + std::to_string(level->number);
    }
    return std::string(byLanguage(idioma, "General", "Overall"));
}

std::string levelSubtitle(const std::string& lev, std::string_view idioma) {
    if (const LevelInfo* level = levelByKey(lev)) {
        return std::string(level->band) + " \u00b7 " + std::string(level->song);
    }
    return std::string(byLanguage(idioma, "Todos los niveles", "All levels"));
}

// Sets the text and both visible flags on every call, so no part of an earlier status is left
// over. Empty text hides the field.
void showStatus(Clip& root, const std::string& text, bool retry) {
    setText(root, "tEstado", text);
    setVisible(root, "tEstado", !text.empty());
    setVisible(root, "bReintentar", retry);
}

// Blanks the texts as well as hiding them: `setField` skips values missing from a reply, so an old
// score could otherwise reappear beside a new name.
void clearRows(Clip& root) {
    setVisible(root, "mPropia", false);
    for (int k = 0; k < kRankingRows; ++k) {
        const std::string n = std::to_string(k);
        setText(root, "Username" + n, "");
        setText(root, "Score" + n, "");
        setVisible(root, "Username" + n, false);
        setVisible(root, "Score" + n, false);
        setVisible(root, "Puesto" + n, false);
        setVisible(root, "bVer" + n, false);
    }
}

void askRanking(ScreenContext& shell, Clip& root);

void watchRow(ScreenContext& shell, Clip& root, int k) {
    const std::string& idioma = shell.getIdioma();
    showStatus(
        root,
        std::string(byLanguage(idioma, "Cargando la partida\u2026", "Loading the play\u2026")),
        false);
    const std::string lev = shell.shared().lev;
    // Asks for the play by ranking key and row index from 0, not by the place shown.
    shell.server().loadReplay(
        lev, k, shell.forThisScreen([&shell, &root](const form::Values& reply) {
            const auto it = reply.find("replay");
            // The order of the tests matters: the iterator is read only once it is known to be
            // valid, and calling an empty `watch` would throw. A missing replay, no `watch` and a
            // refusal by `watch` all end in the same message.
            const bool played = it != reply.end() && shell.shared().watch &&
                                shell.shared().watch(it->second, screen::kRanking);
            if (!played) {
                showStatus(
                    root,
                    std::string(byLanguage(shell.getIdioma(), "Esta partida no se puede ver.",
                                           "This play cannot be watched.")),
                    false);
            }
        }),
        [&shell, &root, generation = shell.screenGeneration()] {
            // The generation was taken when the request was made. It is compared before `root` is
            // touched, because that reference belongs to the screen entry that asked.
            if (shell.screenGeneration() != generation) return;
            showStatus(root,
                       std::string(byLanguage(shell.getIdioma(),
                                              "No se ha podido cargar la partida. Comprueba la "
                                              "conexi\u00f3n e int\u00e9ntalo de nuevo.",
                                              "The play could not be loaded. Check the "
                                              "connection and try again.")),
                       true);
        });
}

void showRows(ScreenContext& shell, Clip& root, const RankingRows& rows) {
    const std::string& idioma = shell.getIdioma();
    const PlayerProfile& profile = shell.profile();
    const bool level = levelByKey(shell.shared().lev) != nullptr;
    int named = 0;
    // The loop below can only show the highlight, so it is hidden first in case the player is not
    // in these rows.
    setVisible(root, "mPropia", false);
    for (int k = 0; k < kRankingRows; ++k) {
        const RankingRow& row = rows[static_cast<std::size_t>(k)];
        const std::string n = std::to_string(k);
        setField(root, "Username" + n, row.name);
        setField(root, "Score" + n, row.score);
        // A missing or empty name marks an unfilled place, which stays hidden even if it has a
        // score.
        const bool someone = row.name && !row.name->empty();
        named += someone ? 1 : 0;
        setVisible(root, "Username" + n, someone);
        setVisible(root, "Score" + n, someone);
        setVisible(root, "Puesto" + n, someone);
        setVisible(root, "bVer" + n, someone && level && shell.shared().watch != nullptr);
        // Guests are never ranked: a row with a guest's name is someone else's.
        if (someone && !profile.isGuest() && *row.name == profile.getUser()) {
            if (Control* own = root.find("mPropia")) {
                // Starts from the row's box each time, so the margins never add up over reloads.
                // Row 0, {36, 178, 408, 84}, gives {30, 174, 420, 92}: 6 more on each side, 4
                // above and below.
                own->box = rowBox(k).translated(-6, -4);
                own->box.w += 12;
                own->box.h += 8;
                own->visible = true;
            }
        }
    }
    // One named row is enough to clear the status. With none, the answer did arrive, so the
    // message comes without a retry button.
    if (named > 0) {
        showStatus(root, "", false);
        return;
    }
    showStatus(root,
               std::string(byLanguage(
                   idioma,
                   "Todav\u00eda no hay nadie aqu\u00ed. Aparecen las mejores partidas de los "
                   "jugadores con cuenta; las partidas como invitado no puntúan.",
                   "Nobody here yet. The best plays of players with an account appear here; "
                   "guest plays are not ranked.")),
               false);
}

// Serves both the first load and the retry button. The status stays at loading until `showRows` or
// the failure callback replaces it.
void askRanking(ScreenContext& shell, Clip& root) {
    const std::string& idioma = shell.getIdioma();
    showStatus(root, std::string(byLanguage(idioma, "Cargando\u2026", "Loading\u2026")), false);
    // The back button works at once. A reply fills only the entry that asked for it: after
    // another choice, or after the player left, it would show the wrong ranking.
    shell.server().loadRanking(
        shell.shared().lev, shell.forThisScreen([&shell](const form::Values& reply) {
            shell.replies().listado(reply);
        }),
        [&shell, &root, generation = shell.screenGeneration()] {
            if (shell.screenGeneration() != generation) return;
            showStatus(root,
                       std::string(byLanguage(shell.getIdioma(),
                                              "No se ha podido cargar la clasificaci\u00f3n. "
                                              "Comprueba la conexi\u00f3n e int\u00e9ntalo de "
                                              "nuevo.",
                                              "The ranking could not be loaded. Check the "
                                              "connection and try again.")),
                       true);
        });
}

void setUpList(ScreenContext& shell, Clip& root) {
    const std::string& idioma = shell.getIdioma();
    const std::string& lev = shell.shared().lev;
    setText(root, "tTitulo", levelTitle(lev, idioma));
    setText(root, "tSubtitulo", levelSubtitle(lev, idioma));
    if (auto* retry = root.findAs<Button>("bReintentar")) {
        retry->caption = std::string(byLanguage(idioma, "Reintentar", "Try again"));
    }
    // Comes before the request, so that no row of an earlier ranking stands under the loading
    // text.
    clearRows(root);
    bindTap(root, "bReintentar", "reintentar", [&shell, &root] { askRanking(shell, root); });
    for (int k = 0; k < kRankingRows; ++k) {
        // Each row has its own handler id and its own copy of `k`, so a tap asks for that row's
        // play.
        bindTap(root, "bVer" + std::to_string(k), "verPartida" + std::to_string(k),
                [&shell, &root, k] { watchRow(shell, root, k); });
    }
    askRanking(shell, root);
}

}  // namespace

// The callbacks keep a reference to `shell`, which must outlive them. Back leads from the list to
// the choice, and from there to `kMenuAmpli`.
void installRanking(ScreenContext& shell) {
    shell.addScreen({.id = screen::kMenuRanking,
                     .back = screen::kMenuAmpli,
                     .what = "choice of ranking",
                     .layout = layOutChoice,
                     .setUp = [&shell](Clip& root) { setUpChoice(shell, root); }});
    shell.addScreen({.id = screen::kRanking,
                     .back = screen::kMenuRanking,
                     .what = "ranking list",
                     .layout = layOutList,
                     .setUp = [&shell](Clip& root) { setUpList(shell, root); }});
    // Set once for all entries, so it takes the current screen at the time of the reply instead of
    // holding a `root`. The id check keeps rows from being written into another screen's controls.
    shell.replies().hooks().onRanking = [&shell](const RankingRows& rows) {
        if (shell.screenId() != screen::kRanking) return;
        showRows(shell, shell.screen(), rows);
    };
}

}  // namespace gira
