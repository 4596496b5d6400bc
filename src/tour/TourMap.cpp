#include "tour/TourMap.h"

#include <array>
#include <string>

#include "levels/LevelInfo.h"
#include "platform/Figures.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"
#include "shell/Texts.h"
#include "tour/TourScreen.h"

namespace gira {

std::string_view lockedMessage(const LevelInfo& level, std::string_view idioma) {
    return inLanguage(idioma, level.tour.lockedES, level.tour.lockedEN);
}

std::string_view offerText(std::string_view levelKey, std::string_view idioma) {
    const LevelInfo* level = levelByKey(levelKey);
    if (level == nullptr) return {};
    return inLanguage(idioma, level->tour.offerES, level->tour.offerEN);
}

std::string gateNeeds(const LevelInfo& level, std::string_view idioma) {
    const bool en = idioma == "EN";
    const auto& after = level.tour.after;
    std::string out;
    if (!after.empty()) {
        out = after.size() == 1 ? (en ? "Level " : "Nivel ") : (en ? "Levels " : "Niveles ");
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (i > 0) out += i + 1 == after.size() ? (en ? " and " : " y ") : ", ";
            out += std::to_string(after[i]);
        }
    }
    if (level.tour.fans > 0) {
        if (!out.empty()) out += " \u00b7 ";
        out += groupedFigure(level.tour.fans, idioma) + " fans";
    }
    return out;
}

namespace {

void setUpTour(ScreenContext& shell, Clip& root) {
    shell.shared().level.clear();
    auto* tInfo = root.findAs<TextField>("tInfo");
    auto* bVolver = root.findAs<Button>("bVolver");
    auto* mano = root.findAs<Clip>("mMano");
    if (tInfo == nullptr || bVolver == nullptr || mano == nullptr) return;

    // playLevel(key): the offer slides in for that level.
    auto playLevel = [&shell, tInfo, bVolver, mano](const std::string& key) {
        shell.shared().level = key;
        tInfo->visible = false;
        bVolver->visible = false;
        mano->gotoAndPlay("entra");
    };

    for (const auto& level : levelTable()) {
        auto* gate = root.findAs<Clip>(gateName(level));
        if (gate == nullptr) continue;
        const std::string key(level.key);
        const LevelInfo* info = &level;
        gate->setScript(1, [&shell, gate, tInfo, info] {
            gate->stop();
            if (auto* b = gate->findAs<Button>("bBanned")) {
                b->onTap.bind("prohibido", [&shell, tInfo, info] {
                    tInfo->visible = true;
                    tInfo->text = std::string(lockedMessage(*info, shell.getIdioma()));
                });
            }
        });
        gate->setScript(2, [gate, key, playLevel] {
            gate->stop();
            if (auto* b = gate->findAs<Button>("bJugar")) {
                b->onTap.bind("jugar", [key, playLevel] { playLevel(key); });
            }
        });
        gate->setScript(3, [gate, key, playLevel] {
            gate->stop();
            if (auto* b = gate->findAs<Button>("bJugar2")) {
                b->onTap.bind("jugar2", [key, playLevel] { playLevel(key); });
            }
        });
        gate->gotoAndStop(1);  // the screen is built afresh: every gate starts locked
    }

    // The contract offer: idle at 1, shown at 8, gone at 14.
    constexpr int kShown = 8;
    mano->setScript(1, [mano] { mano->stop(); });
    mano->setScript(kShown, [&shell, mano] {
        mano->stop();
        const std::string idioma = shell.getIdioma();  // the offer's own copy
        if (auto* t = mano->findAs<TextField>("tUser")) t->text = shell.profile().getUser();
        for (const char* panel : {"mVolar", "mRechazar"}) {
            if (auto* p = mano->findAs<Clip>(panel)) p->gotoAndStop(idioma);
        }
        if (auto* t = mano->findAs<TextField>("tInfo")) {
            t->text = std::string(offerText(shell.shared().level, idioma));
        }
        // The buttons slide with the offer, but answer only while it is shown: while it
        // enters again for a newer level, or leaves, its texts are not yet (or no longer)
        // the level an accept would open.
        if (auto* b = mano->findAs<Button>("bVolar")) {
            b->onTap.bind("aJugar", [&shell, mano] {
                if (mano->currentFrame() != kShown) return;
                if (const LevelInfo* level = levelByKey(shell.shared().level)) {
                    shell.gotoScreen(ScreenId(*level));
                }
            });
        }
        if (auto* b = mano->findAs<Button>("bRechazar")) {
            b->onTap.bind("saleMano", [mano] {
                if (mano->currentFrame() == kShown) mano->gotoAndPlay("sale");
            });
        }
    });
    mano->setScript(14, [mano, bVolver] {
        mano->stop();
        bVolver->visible = true;
    });
    mano->gotoAndStop(1);
    tInfo->text.clear();

    // Each gate to its state, from the profile's level flags and fans.
    const auto& profile = shell.profile();
    for (const auto& level : levelTable()) {
        if (auto* gate = root.findAs<Clip>(gateName(level))) {
            const GateState state = gateState(level, profile.levels, profile.fans);
            gate->gotoAndStop(static_cast<int>(state));
            // A locked gate says what opens it.
            const std::string n = std::to_string(level.number);
            setText(root, "tAbre" + n, gateNeeds(level, shell.getIdioma()));
            setVisible(root, "tAbre" + n, state == GateState::Locked);
        }
    }
}

}  // namespace

void installTour(ScreenContext& shell) {
    shell.addScreen({.id = screen::kTour,
                     .back = screen::kMenu2,
                     .what = "tour map",
                     .layout = layOutTour,
                     .look = "bg.map",
                     .setUp = [&shell](Clip& root) { setUpTour(shell, root); }});
}

}  // namespace gira
