#include "shell/MenuScreens.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "platform/Flags.h"
#include "shell/GameShell.h"
#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"
#include "shell/Texts.h"

namespace gira {

namespace {

// "Mi primer contrato!" reads as "¡Mi primer contrato!" on the board.
std::string spanishExclamation(std::string_view name) {
    std::string out(name);
    if (!out.empty() && out.back() == '!' && out.rfind("¡", 0) != 0) out = "¡" + out;
    return out;
}

// Binds a button to going to a screen.
void go(GameShell& shell, Control& root, std::string_view path, ScreenId target) {
    bindTap(root, path, gotoName(target), [&shell, target] { shell.gotoScreen(target); });
}

// --- menu1 ------------------------------------------------------------------------------------

void layOutMenu1(Clip& root, std::string_view) {
    graphic(root, "logo", {50, 56, 380, 170}, "logo");
    const PageText t = pageText("menu1");
    addLanguagePanel(root, "info", {36, 240, 408, 212}, "panel.board", t.es, t.en);
    paired(root, "bSinReg", {60, 476, 360, 86}, "button.with.play", "Jugar como invitado",
           "Play as a guest");
    paired(root, "bConReg", {60, 580, 360, 86}, "button.with.fans", "Entrar con mi cuenta",
           "Log in to my account");
    button(root, "bInfo", {20, 700, 72, 72}, "button.icon.info");
    button(root, "bBack", kClose, "button.close");
}

void setUpMenu1(GameShell& shell, Clip& root) {
    const std::string& idioma = shell.getIdioma();
    PlayerProfile& profile = shell.profile();
    profile.reset();
    showLanguage(root, "info", idioma);
    setVisible(root, "bSinRegEN", idioma == "EN");
    setVisible(root, "bConRegEN", idioma == "EN");
    setVisible(root, "bSinReg", idioma == "ES");
    setVisible(root, "bConReg", idioma == "ES");
    go(shell, root, "bInfo", screen::kInfo);
    profile.seedRecord();
    pairButtons(root, "bSinReg", idioma, "gotoLoginSinReg",
                [&shell] { shell.gotoScreen(screen::kLoginSinReg); });
    pairButtons(root, "bConReg", idioma, "gotoLoginConReg",
                [&shell] { shell.gotoScreen(screen::kLoginConReg); });
    bindTap(root, "bBack", "cerrar", [&shell] { shell.cerrar(); });
}

// --- menu2 ------------------------------------------------------------------------------------

void layOutMenu2(Clip& root, std::string_view idioma) {
    field(root, "tUser", kTitle, "text.heading");
    // The three figures on a card, each with its icon and a label under it.
    graphic(root, "figures", {16, 100, 448, 124}, "panel.card");
    field(root, "tFans", {28, 106, 136, 76}, "text.figure.fans");
    field(root, "tCash", {172, 106, 136, 76}, "text.figure.cash");
    field(root, "tScore", {316, 106, 136, 76}, "text.figure.score");
    text(root, "labelFans", {28, 182, 136, 34}, "text.label.center", idioma, "Fans", "Fans");
    text(root, "labelCash", {172, 182, 136, 34}, "text.label.center", idioma, "Dinero", "Cash");
    text(root, "labelScore", {316, 182, 136, 34}, "text.label.center", idioma, "Puntos", "Score");
    // The board carries the captions of the six destinations, in its language.
    auto& board = addLanguagePanel(root, "mPizarra", {20, 240, 440, 456}, "panel.board", "", "");
    static const std::array<std::array<const char*, 3>, 6> labels = {{
        {"bTour", "Gira", "Tour"},
        {"bItems", "Tienda", "Shop"},
        {"bQuiz", "Quiz", "Quiz"},
        {"bAmpli", "Ampli", "Amp"},
        {"bClubs", "Clubs", "Clubs"},
        {"bInfo", "Info", "Info"},
    }};
    static const std::array<const char*, 6> icons = {"tour", "guitar", "quiz",
                                                     "amp",  "clubs",  "info"};
    for (int i = 0; i < 6; ++i) {
        const float x = 44 + float(i % 3) * 140;
        const int row = i / 3;
        const float y = 264 + float(row) * 208;
        button(root, labels[i][0], {x, y, 112, 112}, std::string("button.icon.") + icons[i]);
        for (int lang = 0; lang < 2; ++lang) {
            auto& label =
                graphic(board, std::string("label") + std::to_string(i) + (lang ? "EN" : "ES"),
                        {x - 10, y + 122, 132, 40}, "text.caption", labels[i][1 + lang]);
            label.onFrames = {lang + 1};
        }
    }
    button(root, "bBack", kClose, "button.close");
    button(root, "bAjustes", kBack, "button.icon.settings");
}

void setUpMenu2(GameShell& shell, Clip& root) {
    PlayerProfile& profile = shell.profile();
    if (!shell.banner().setVisible()) shell.log().line("still visible!");
    setText(root, "tUser", profile.usuario);
    showLanguage(root, "mPizarra", shell.getIdioma());
    if (profile.isGuest()) profile.loadFromRecord();
    setText(root, "tFans", decimalText(profile.fans));
    setText(root, "tCash", decimalText(profile.cash));
    setText(root, "tScore", decimalText(profile.score_total));
    go(shell, root, "bInfo", screen::kInfo2);
    go(shell, root, "bTour", screen::kTour);
    go(shell, root, "bAmpli", screen::kMenuAmpli);
    go(shell, root, "bClubs", screen::kMenuClubsArtistas);
    go(shell, root, "bItems", screen::kMenuItems);
    go(shell, root, "bQuiz", screen::kMenuQuiz);
    go(shell, root, "bAjustes", screen::kAjustes);
    bindTap(root, "bBack", "cerrar", [&shell] { shell.cerrar(); });
}

// --- The amplifier ----------------------------------------------------------------------------

void layOutMenuAmpli(Clip& root, std::string_view idioma) {
    title(root, idioma, "Ampli", "Amp");
    menuColumn<5>(root, idioma,
                  {{{"bCreditos", "credits", "Créditos", "Credits"},
                    {"bLogros", "trophy", "Logros", "Achievements"},
                    {"bRanking", "ranking", "Clasificaciones", "Rankings"},
                    {"bMoreApps", "apps", "Más aplicaciones", "More apps"},
                    {"bInfo", "info", "Información", "Information"}}},
                  150, 104);
    button(root, "bVolver", kBack, "button.back");
}

void setUpMenuAmpli(GameShell& shell, Clip& root) {
    go(shell, root, "bCreditos", screen::kCreditos);
    go(shell, root, "bLogros", screen::kLogros);
    go(shell, root, "bRanking", screen::kMenuRanking);
    go(shell, root, "bMoreApps", screen::kMoreApps);
    go(shell, root, "bInfo", screen::kInfoAmpli);
}

void layOutLogros(Clip& root, std::string_view) {
    graphic(root, "board", {24, 108, 432, 600}, "panel.board");
    auto& fondo = languageGroup(root, "fondo", "Logros", "Achievements");
    perLanguage(fondo, "intro", {40, 120, 400, 40}, "text.label.center", "Cada logro te da fans",
                "Every achievement earns you fans");
    int i = 0;
    for (const auto& a : achievementTable()) {
        const std::string fans = "\t+" + std::to_string(a.fans);
        perLanguage(fondo, "row" + std::to_string(i), {36, 170 + float(i) * 58, 408, 56},
                    "text.row.achievement", spanishExclamation(a.nameES) + fans,
                    std::string(a.nameEN) + fans);
        ++i;
    }
    for (int k = 0; k < kAchievementCount; ++k) {
        graphic(root, "tick" + std::to_string(k), {392, 176 + float(k) * 58, 44, 44}, "tick");
    }
    button(root, "bVolver", kBack, "button.back");
}

void setUpLogros(GameShell& shell, Clip& root) {
    showLanguage(root, "fondo", shell.getIdioma());
    const auto& logros = shell.profile().getLogros();
    for (int i = 0; i < kAchievementCount; ++i) {
        setVisible(root, "tick" + std::to_string(i), flagSetAt(logros, i + 1));
    }
}

// The game's other ways to play and its pages, in link order (the settings moreapps.app1 to
// moreapps.app7, then moreapps.site).
struct MoreApp {
    const char* icon;
    const char* es;
    const char* en;
};
constexpr std::array<MoreApp, 8> kMoreApps = {{
    {"play", "Juega en la web", "Play on the web"},
    {"web", "En tu móvil", "On your phone"},
    {"amp", "Tu servidor", "Your own server"},
    {"ranking", "Repeticiones", "Replays"},
    {"settings", "Guiones", "Game scripts"},
    {"apps", "Paquetes", "Packages"},
    {"credits", "Música y arte", "Sound and art"},
    {"info", "El proyecto", "The project"},
}};

void layOutMoreApps(Clip& root, std::string_view idioma) {
    title(root, idioma, "Más aplicaciones", "More apps");
    for (int i = 1; i <= 8; ++i) {
        const float x = i % 2 ? 40 : 250;
        const int row = (i - 1) / 2;
        const float y = 120 + float(row) * 136;
        const MoreApp& app = kMoreApps[static_cast<std::size_t>(i - 1)];
        button(root, "bApp" + std::to_string(i), {x, y, 190, 120},
               std::string("button.tile.") + app.icon,
               std::string(byLanguage(idioma, app.es, app.en)));
    }
    button(root, "bVolver", kBack, "button.back");
}

void setUpMoreApps(GameShell& shell, Clip& root) {
    for (int i = 1; i <= 8; ++i) {
        const std::string url = shell.settings().get(i == 8 ? std::string("moreapps.site")
                                                            : "moreapps.app" + std::to_string(i));
        bindTap(root, "bApp" + std::to_string(i), "open" + std::to_string(i),
                [&shell, url] { shell.browser().open(url); });
    }
}

// --- Bands and clubs --------------------------------------------------------------------------

void layOutMenuClubsArtistas(Clip& root, std::string_view idioma) {
    title(root, idioma, "Bandas y clubs", "Bands and clubs");
    graphic(root, "art", {140, 110, 200, 170}, "art.bands");
    menuColumn<3>(root, idioma,
                  {{{"bArtistas", "bands", "Bandas", "Bands"},
                    {"bClubs", "clubs", "Clubs", "Clubs"},
                    {"bInfo", "info", "Información", "Information"}}},
                  310, 112);
    button(root, "bVolver", kBack, "button.back");
}

void setUpMenuClubsArtistas(GameShell& shell, Clip& root) {
    go(shell, root, "bArtistas", screen::kMenuArtistas);
    go(shell, root, "bClubs", screen::kMenuClubs);
    go(shell, root, "bInfo", screen::kInfoClubs);
}

void layOutMenuArtistas(Clip& root, std::string_view idioma) {
    layOutBands(root, idioma, levelTable());
}

void setUpMenuArtistas(GameShell& shell, Clip& root) {
    shell.shared().group.clear();
    for (const auto& level : levelTable()) {
        const std::string value(level.bandPage.group);
        bindTap(root, "b" + value, "goto" + value, [&shell, value] {
            shell.shared().group = value;
            shell.gotoScreen(screen::kInfoArtistas);
        });
    }
}

std::string bandAbout(std::string_view group, std::string_view idioma) {
    for (const LevelInfo& level : levelTable()) {
        if (group == level.bandPage.group) {
            return std::string(byLanguage(idioma, level.bandPage.aboutES, level.bandPage.aboutEN));
        }
    }
    return {};
}

void layOutInfoArtistas(Clip& root, std::string_view idioma) {
    title(root, idioma, "Bandas", "Bands");
    // The card: one frame per band, labelled with the band's `group` value.
    auto& card = root.add(std::make_unique<Clip>("mCard", Box{30, 110, 420, 600}, kLevelCount));
    card.look = "panel.board";
    // Each frame: the band's picture in its level's song card look, its label and its name.
    for (int f = 1; f <= kLevelCount; ++f) {
        const LevelInfo& level = *levelByCardFrame(f);
        const std::string group(level.bandPage.group);
        graphic(card, "art" + group, {150, 126, 180, 120}, "art.band", std::string(level.key))
            .onFrames = {f};
        card.setLabel(f, group);
        auto& name = graphic(card, "name" + group, {50, 248, 380, 60}, "text.band",
                             std::string(level.bandPage.title));
        name.onFrames = {f};
        // Who they are, in a few words.
        graphic(card, "about" + group, {54, 310, 372, 86}, "text.body", bandAbout(group, idioma))
            .onFrames = {f};
    }
    text(card, "follow", {50, 398, 380, 32}, "text.label.center", idioma, "Síguelos en",
         "Follow them on");
    button(card, "bFace", {60, 434, 360, 72}, "button.with.facebook", "Facebook");
    button(card, "bTwitter", {60, 518, 360, 72}, "button.with.twitter", "Twitter");
    button(card, "bBio", {60, 602, 360, 72}, "button.with.bio", "Tembrio");
    button(root, "bVolver", kBack, "button.back");
}

void setUpInfoArtistas(GameShell& shell, Clip& root) {
    auto* card = root.findAs<Clip>("mCard");
    if (card == nullptr) return;
    const std::string& group = shell.shared().group;
    // The card's own key picks its three addresses; frames 2..7 set it on entry.
    auto cardKey = std::make_shared<std::string>(group);
    for (int f = 2; f <= kLevelCount; ++f) {
        const std::string_view key = levelByCardFrame(f)->bandPage.key;
        card->setScript(f, [cardKey, key] { *cardKey = key; });
    }
    card->gotoAndStop(group);
    auto open = [&shell, cardKey](const char* what) {
        for (const auto& level : levelTable()) {
            if (*cardKey != level.bandPage.key) continue;
            if (std::string_view(what) == "bio") {
                shell.browser().open(shell.settings().get("tembrio.base") +
                                     std::string(level.bandPage.bioPath));
            } else {
                shell.browser().open(shell.settings().get("band." + *cardKey + "." + what));
            }
        }
    };
    bindTap(*card, "bFace", "gotoFacebook", [open] { open("facebook"); });
    bindTap(*card, "bTwitter", "gotoTwitter", [open] { open("twitter"); });
    bindTap(*card, "bBio", "gotoTembrio", [open] { open("bio"); });
}

void layOutMenuClubs(Clip& root, std::string_view idioma) {
    title(root, idioma, "Clubs", "Clubs");
    static const std::array<const char*, 3> clubs = {"Pagesos", "Bar la Goleta", "Roses"};
    for (int i = 0; i < 3; ++i) {
        const float y = 116 + float(i) * 200;
        graphic(root, "card" + std::to_string(i + 1), {24, y, 432, 180}, "panel.card");
        graphic(root, "club" + std::to_string(i + 1), {40, y + 12, 400, 64}, "text.band", clubs[i]);
        button(root, "bFace" + std::to_string(i + 1), {40, y + 90, 190, 72}, "button.with.facebook",
               "Facebook");
        if (i < 2) {
            button(root, "bTwitter" + std::to_string(i + 1), {250, y + 90, 190, 72},
                   "button.with.twitter", "Twitter");
        }
    }
    button(root, "bVolver", kBack, "button.back");
}

void setUpMenuClubs(GameShell& shell, Clip& root) {
    shell.shared().club.clear();
    static const std::array<const char*, 3> clubs = {"pagesos", "goleta", "roses"};
    for (int i = 0; i < 3; ++i) {
        const std::string key = clubs[i];
        const std::string n = std::to_string(i + 1);
        bindTap(root, "bFace" + n, "gotoFacebook" + n, [&shell, key] {
            shell.shared().club = key;
            shell.browser().open(shell.settings().get("club." + key + ".facebook"));
        });
        if (i < 2) {
            bindTap(root, "bTwitter" + n, "gotoTwitter" + n, [&shell, key] {
                shell.shared().club = key;
                shell.browser().open(shell.settings().get("club." + key + ".twitter"));
            });
        }
    }
}

using LayOut = void (*)(Clip&, std::string_view);
using SetUp = void (*)(GameShell&, Clip&);

struct MenuRow {
    ScreenId id;
    ScreenId back;
    const char* what;
    LayOut layout;  // null: an information page
    SetUp setUp;    // null: the page's panel in the language
};

constexpr MenuRow kRows[] = {
    {screen::kMenu1, {}, "start menu", layOutMenu1, setUpMenu1},
    {screen::kInfo, screen::kMenu1, "information page of the start menu", nullptr, nullptr},
    {screen::kMenu2, {}, "main menu", layOutMenu2, setUpMenu2},
    {screen::kInfo2, screen::kMenu2, "information page of the main menu", nullptr, nullptr},
    {screen::kMenuAmpli, screen::kMenu2, "amplifier menu", layOutMenuAmpli, setUpMenuAmpli},
    {screen::kInfoAmpli, screen::kMenuAmpli, "the amplifier menu's information page", nullptr,
     nullptr},
    {screen::kCreditos, screen::kMenuAmpli, "credits", nullptr, nullptr},
    {screen::kLogros, screen::kMenuAmpli, "achievements board", layOutLogros, setUpLogros},
    {screen::kMoreApps, screen::kMenuAmpli, "more apps", layOutMoreApps, setUpMoreApps},
    {screen::kMenuClubsArtistas, screen::kMenu2, "artists and clubs menu", layOutMenuClubsArtistas,
     setUpMenuClubsArtistas},
    {screen::kInfoClubs, screen::kMenuClubsArtistas, "its information page", nullptr, nullptr},
    {screen::kMenuArtistas, screen::kMenuClubsArtistas, "the bands", layOutMenuArtistas,
     setUpMenuArtistas},
    {screen::kInfoArtistas, screen::kMenuArtistas, "one band's page", layOutInfoArtistas,
     setUpInfoArtistas},
    {screen::kMenuClubs, screen::kMenuClubsArtistas, "clubs page", layOutMenuClubs, setUpMenuClubs},
};

}  // namespace

void layOutBands(Clip& root, std::string_view idioma, std::span<const LevelInfo> levels) {
    title(root, idioma, "Bandas", "Bands");
    // The buttons fill the stage from under the title down to a bottom margin: 90 apart and 76
    // tall while they fit, closer and shorter (in the same proportion) when there are more, and
    // in two columns once one would make them shorter than 60.
    constexpr float kTop = 116;
    constexpr float kBottom = kStageHeight - 24;
    constexpr float kStep = 90;
    constexpr float kHeight = 76;
    constexpr float kShortest = 60;
    const auto stepFor = [&](std::size_t rows) {
        if (rows == 0) return kStep;
        return std::min(kStep, (kBottom - kTop) / (float(rows - 1) + kHeight / kStep));
    };
    const std::size_t columns = stepFor(levels.size()) * kHeight / kStep < kShortest ? 2 : 1;
    const std::size_t rows = (levels.size() + columns - 1) / columns;
    const float step = stepFor(rows);
    const float height = step * kHeight / kStep;
    const float width = columns == 1 ? 360 : 212;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelInfo& level = levels[i];
        const std::size_t column = i / rows;  // down the first column, then the second
        const float x = columns == 1 ? 60 : 20 + float(column) * (width + 16);
        button(root, "b" + std::string(level.bandPage.group),
               {x, kTop + float(i % rows) * step, width, height}, "button.with.bands",
               std::string(level.bandPage.title));
    }
    button(root, "bVolver", kBack, "button.back");
}

void addMenuScreens(GameShell& shell) {
    for (const MenuRow& r : kRows) {
        ScreenRow row{.id = r.id, .back = r.back, .what = r.what};
        const std::string id(r.id);
        if (r.layout != nullptr) {
            row.layout = r.layout;
        } else {
            row.layout = [id](Clip& root, std::string_view) { infoPage(root, id); };
        }
        if (r.setUp != nullptr) {
            row.setUp = [&shell, setUp = r.setUp](Clip& root) { setUp(shell, root); };
        } else {
            row.setUp = [&shell](Clip& root) { showLanguage(root, "info", shell.getIdioma()); };
        }
        shell.addScreen(std::move(row));
    }
}

}  // namespace gira
