#include "extras/Ranking.h"

#include <string>

#include "shell/GameShell.h"

namespace gira {

namespace {

constexpr const char* kScreen = "ranking";

void setField(Control& root, const std::string& path, const std::optional<std::string>& value) {
    if (!value) return;  // a field the reply lacks keeps what it showed
    setText(root, path, *value);
}

}  // namespace

void installRanking(GameShell& shell) {
    shell.addSetup(kScreen, [&shell](Clip&) {
        // Nothing is cleared before the reply; the back button (the shell's) works at once.
        // A reply fills only the entry that asked for it: after another choice, or after the
        // player left, it would show the wrong ranking.
        shell.server().loadRanking(shell.lev,
                                   shell.forThisScreen([&shell](const form::Values& reply) {
                                       shell.replies().listado(reply);
                                   }));
    });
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
