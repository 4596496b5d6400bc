#include "tour/TourMap.h"

#include <array>
#include <string>

#include "levels/LevelInfo.h"
#include "platform/Flags.h"
#include "shell/GameShell.h"
#include "shell/Texts.h"

namespace gira {

namespace {

struct OfferText {
    std::string_view es, en;
};

constexpr std::array<OfferText, kLevelCount> kOffers = {{
    {"NIVEL 1! Sibaris te quiere contratar para tocar en Pagesos hoy mismo!! Aceptas?",
     "LEVEL 1! Sibaris wants you to play with them at Pagesos today!! Do you agree?"},
    {"NIVEL 2! Rude City Riot te quiere contratar para tocar en un concierto hoy mismo!! Aceptas?",
     "LEVEL 2! Rude City Riot wants you to play with them. Do you agree?"},
    {"NIVEL 3! G7 Jazz Ska Band te quiere contratar para tocar en un concierto hoy mismo!! "
     "Aceptas?",
     "LEVEL 3! G7 Jazz Ska Band wants you to play with them. Do you agree?"},
    {"NIVEL 4! Mil Siluetas te quiere contratar para tocar en el bar La Goleta hoy mismo!! "
     "Aceptas?",
     "LEVEL 4! Mil Siluetas wants you to play with them in bar La Goleta. Do you agree?"},
    {"NIVEL 5! Underneed te quiere contratar para tocar en un concierto hoy mismo!! Aceptas?",
     "LEVEL 5! Underneed wants you to play with them. Do you agree?"},
    {"NIVEL 6! Lower Coast Skies te quiere contratar para tocar en un concierto hoy mismo!! "
     "Aceptas?",
     "LEVEL 6! Lower Coast Skies wants you to play with them. Do you agree?"},
    {"NIVEL 7! Abraxaz te quiere contratar para tocar en un concierto hoy mismo!! Aceptas?",
     "LEVEL 7! Abraxaz wants you to play with them. Do you agree?"},
}};

}  // namespace

GateState gateState(const LevelInfo& level, const Value::List& levels, double fans) {
    if (flagSetAt(levels, level.number)) return GateState::Completed;
    bool open = false;
    switch (level.number) {
        case 1:
        case 2:
            open = true;
            break;
        case 3:
            open = flagSetAt(levels, 1) && flagSetAt(levels, 2) && fans >= kFansForLevel3;
            break;
        case 4:
            open = flagSetAt(levels, 1) && flagSetAt(levels, 2) && fans >= kFansForLevel4;
            break;
        case 5:
            open = flagSetAt(levels, 3) && flagSetAt(levels, 4) && fans >= kFansForLevel5;
            break;
        case 6:
            open = flagSetAt(levels, 5);
            break;
        case 7:
            open = flagSetAt(levels, 6);
            break;
    }
    return open ? GateState::Playable : GateState::Locked;
}

std::string_view lockedMessage(const LevelInfo& level, std::string_view idioma) {
    switch (level.number) {
        case 3:
            return inLanguage(idioma, "Necesitas haber superado los niveles 1 y 2 y tener 100 Fans",
                              "You need to complete first and second level first and have 100 "
                              "Fans");
        case 4:
            return inLanguage(idioma, "Necesitas haber superado los niveles 1 y 2 y tener 200 Fans",
                              "You need to complete first and second level first and have 200 "
                              "Fans");
        case 5:
        case 6:
            return inLanguage(idioma,
                              "Necesitas haber superado el resto de niveles y tener 1000 Fans",
                              "You need to complete all other levels and have 1000 Fans");
        case 7:
            return inLanguage(idioma,
                              "Nivel extra! Necesitas haber superado todos los niveles anteriores",
                              "Bonus level! You need to complete all previous levels");
        default:
            return {};
    }
}

std::string_view offerText(std::string_view levelKey, std::string_view idioma) {
    const LevelInfo* level = levelByKey(levelKey);
    if (level == nullptr) return {};
    const auto& t = kOffers[static_cast<std::size_t>(level->number - 1)];
    return inLanguage(idioma, t.es, t.en);
}

void installTour(GameShell& shell) {
    shell.addSetup("tour", [&shell](Clip& root) {
        auto* tInfo = root.findAs<TextField>("tInfo");
        auto* bVolver = root.findAs<Button>("bVolver");
        auto* mano = root.findAs<Clip>("mMano");
        if (tInfo == nullptr || bVolver == nullptr || mano == nullptr) return;

        // playLevel(key): the offer slides in for that level.
        auto playLevel = [&shell, tInfo, bVolver, mano](const std::string& key) {
            shell.level = key;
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
            if (auto* t = mano->findAs<TextField>("tUser")) t->text = shell.getUser();
            for (const char* panel : {"mVolar", "mRechazar"}) {
                if (auto* p = mano->findAs<Clip>(panel)) p->gotoAndStop(idioma);
            }
            if (auto* t = mano->findAs<TextField>("tInfo")) {
                t->text = std::string(offerText(shell.level, idioma));
            }
            // The buttons slide with the offer, but answer only while it is shown: while it
            // enters again for a newer level, or leaves, its texts are not yet (or no longer)
            // the level an accept would open.
            if (auto* b = mano->findAs<Button>("bVolar")) {
                b->onTap.bind("aJugar", [&shell, mano] {
                    if (mano->currentFrame() == kShown) shell.gotoScreen(shell.level);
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
                gate->gotoAndStop(static_cast<int>(gateState(level, profile.levels, profile.fans)));
            }
        }
    });
}

}  // namespace gira
