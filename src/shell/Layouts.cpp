#include "shell/Layouts.h"

#include <array>
#include <string>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "shell/ScreenTable.h"
#include "shell/Texts.h"

namespace gira {

namespace {

// Shared positions (stage pixels). Buttons are at least 64 high; nothing touches an edge.
constexpr Box kBack{20, 20, 72, 72};         // bVolver: top left on every screen
constexpr Box kClose{388, 20, 72, 72};       // bBack of the two menus: top right
constexpr Box kTitle{100, 28, 280, 56};
constexpr Box kInfoPanel{30, 112, 420, 600};

Button& button(Control& parent, std::string name, Box box, std::string look,
               std::string caption = {}) {
    auto& b = parent.add(std::make_unique<Button>(std::move(name), box));
    b.look = std::move(look);
    b.caption = std::move(caption);
    return b;
}

TextField& field(Control& parent, std::string name, Box box, std::string look,
                 bool editable = false) {
    auto& t = parent.add(std::make_unique<TextField>(std::move(name), box));
    t.look = std::move(look);
    t.editable = editable;
    return t;
}

Graphic& graphic(Control& parent, std::string name, Box box, std::string look,
                 std::string caption = {}) {
    auto& g = parent.add(std::make_unique<Graphic>(std::move(name), box));
    g.look = std::move(look);
    g.caption = std::move(caption);
    return g;
}

std::string_view byLanguage(std::string_view idioma, std::string_view es, std::string_view en) {
    return idioma == "EN" ? en : es;
}

// A title drawn in the current language (drawn content, no control of the design).
void title(Control& root, std::string_view idioma, std::string_view es, std::string_view en) {
    graphic(root, "title", kTitle, "text.title", std::string(byLanguage(idioma, es, en)));
}

// A paired ES/EN button: two buttons alike but for the caption.
void paired(Control& root, const std::string& name, Box box, std::string look, std::string es,
            std::string en) {
    button(root, name, box, look, std::move(es));
    button(root, name + "EN", box, std::move(look), std::move(en));
}

void infoPage(Clip& root, std::string_view id) {
    const PageText t = pageText(id);
    addLanguagePanel(root, "info", kInfoPanel, "panel.info", t.es, t.en);
    button(root, "bVolver", kBack, "button.back");
}

// A column of wide menu buttons, captions in the current language.
struct MenuEntry {
    const char* name;
    const char* icon;
    const char* es;
    const char* en;
};

template <std::size_t N>
void menuColumn(Control& root, std::string_view idioma, const std::array<MenuEntry, N>& entries,
                float top = 140, float step = 100) {
    float y = top;
    for (const auto& e : entries) {
        button(root, e.name, {60, y, 360, 80}, std::string("button.menu.") + e.icon,
               std::string(byLanguage(idioma, e.es, e.en)));
        y += step;
    }
}

std::unique_ptr<Clip> screenRoot(int frame, std::string look) {
    auto root = std::make_unique<Clip>(std::string(screenRow(frame).id), Box{0, 0, kStageWidth,
                                                                           kStageHeight}, 1);
    root->look = std::move(look);
    return root;
}

void buildStart(int frame, Clip& root) {
    switch (frame) {
        case 1:
            graphic(root, "logo", {60, 210, 360, 170}, "logo");
            graphic(root, "barra", {70, 520, 340, 26}, "preload.bar");
            break;
        case 2:
        case 3:
        case 4:
            graphic(root, "splash", {0, 0, kStageWidth, kStageHeight},
                    "splash." + std::to_string(frame - 1));
            break;
        case 5:
            graphic(root, "logo", {60, 120, 360, 170}, "logo");
            graphic(root, "prompt", {40, 330, 400, 60}, "text.body",
                    "Elige tu idioma · Choose your language");
            button(root, "bES", {70, 420, 340, 96}, "button.lang.es", "Español");
            button(root, "bEN", {70, 550, 340, 96}, "button.lang.en", "English");
            break;
    }
}

void buildAccount(std::string_view id, Clip& root) {
    if (id == "loginSinReg") {
        addLanguagePanel(root, "fondo", {0, 0, kStageWidth, kStageHeight}, "panel.screen",
                         "Jugar como invitado\rEscribe tu nombre de artista",
                         "Play as a guest\rType your stage name");
        field(root, "tUser", {60, 330, 360, 68}, "field.input", true);
        button(root, "bPlayAsGuest", {60, 450, 360, 88}, "button.play", "\u25B6");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "loginConReg") {
        addLanguagePanel(root, "fondo", {0, 0, kStageWidth, kStageHeight}, "panel.screen",
                         "Entrar\rUsuario\r\r\rContraseña", "Log in\rUsername\r\r\rPassword");
        field(root, "tUser", {60, 250, 360, 68}, "field.input", true);
        auto& pass = field(root, "tPass", {60, 372, 360, 68}, "field.input", true);
        pass.masked = true;
        field(root, "tInfoUser", {30, 456, 420, 48}, "text.message");
        button(root, "bPlay", {60, 520, 360, 88}, "button.play", "\u25B6");
        paired(root, "bRegistro", {90, 636, 300, 72}, "button.small", "Crear una cuenta",
               "Create an account");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "registro") {
        addLanguagePanel(root, "fondo", {0, 0, kStageWidth, kStageHeight}, "panel.form",
                         "Registro\rUsuario\rCorreo\rContraseña\rRepite la contraseña",
                         "Sign up\rUsername\rEmail\rPassword\rRepeat the password");
        field(root, "tUser", {60, 160, 360, 60}, "field.input", true);
        field(root, "tMail", {60, 256, 360, 60}, "field.input", true);
        field(root, "tPass", {60, 352, 360, 60}, "field.input", true).masked = true;
        field(root, "tPass2", {60, 448, 360, 60}, "field.input", true).masked = true;
        field(root, "status_txt", {30, 520, 420, 52}, "text.message");
        paired(root, "bRegistro", {90, 580, 300, 76}, "button", "Registrarse", "Sign up");
        paired(root, "bPrivacidad", {30, 690, 200, 64}, "button.small", "Privacidad", "Privacy");
        paired(root, "bTerminos", {250, 690, 200, 64}, "button.small", "Condiciones",
               "Terms of use");
        button(root, "bVolver", kBack, "button.back");
    }
}

void buildMenus(std::string_view id, std::string_view idioma, Clip& root) {
    if (id == "menu1") {
        graphic(root, "logo", {50, 60, 380, 170}, "logo");
        const PageText t = pageText("menu1");
        addLanguagePanel(root, "info", {40, 250, 400, 190}, "panel.board", t.es, t.en);
        paired(root, "bSinReg", {60, 468, 360, 86}, "button", "Jugar como invitado",
               "Play as a guest");
        paired(root, "bConReg", {60, 572, 360, 86}, "button", "Entrar con mi cuenta",
               "Log in to my account");
        button(root, "bInfo", {20, 690, 72, 72}, "button.icon.info");
        button(root, "bBack", kClose, "button.close");
    } else if (id == "menu2") {
        field(root, "tUser", {100, 28, 280, 56}, "text.heading");
        field(root, "tFans", {20, 110, 140, 96}, "text.figure.fans");
        field(root, "tCash", {170, 110, 140, 96}, "text.figure.cash");
        field(root, "tScore", {320, 110, 140, 96}, "text.figure.score");
        // The board carries the captions of the six destinations, in its language.
        auto& board = addLanguagePanel(root, "mPizarra", {20, 230, 440, 470}, "panel.board", "",
                                       "");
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
            const float y = 262 + float(i / 3) * 210;
            button(root, labels[i][0], {x, y, 112, 112},
                   std::string("button.icon.") + icons[i]);
            for (int lang = 0; lang < 2; ++lang) {
                auto& label = graphic(board, std::string("label") + std::to_string(i) +
                                                 (lang ? "EN" : "ES"),
                                      {x - 10, y + 120, 132, 40}, "text.caption",
                                      labels[i][1 + lang]);
                label.onFrames = {lang + 1};
            }
        }
        button(root, "bBack", kClose, "button.close");
    } else if (id == "menuAmpli") {
        title(root, idioma, "Ampli", "Amp");
        menuColumn<5>(root, idioma,
                      {{{"bCreditos", "credits", "Créditos", "Credits"},
                        {"bLogros", "trophy", "Logros", "Achievements"},
                        {"bRanking", "ranking", "Clasificaciones", "Rankings"},
                        {"bMoreApps", "apps", "Más aplicaciones", "More apps"},
                        {"bInfo", "info", "Información", "Information"}}});
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "logros") {
        std::string es = "Logros", en = "Achievements";
        for (const auto& a : achievementTable()) {
            es += "\r" + std::string(a.nameES) + "  +" + std::to_string(a.fans);
            en += "\r" + std::string(a.nameEN) + "  +" + std::to_string(a.fans);
        }
        addLanguagePanel(root, "fondo", {30, 112, 420, 600}, "panel.list", es, en);
        for (int i = 0; i < 9; ++i) {
            graphic(root, "tick" + std::to_string(i), {392, 176 + float(i) * 58, 44, 44}, "tick");
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuRanking") {
        title(root, idioma, "Clasificaciones", "Rankings");
        for (int i = 1; i <= 7; ++i) {
            const float x = i % 2 ? 40 : 250;
            const float y = 130 + float((i - 1) / 2) * 100;
            button(root, "bNivel" + std::to_string(i), {x, y, 190, 80}, "button",
                   "Nivel " + std::to_string(i));
            button(root, "bLevel" + std::to_string(i), {x, y, 190, 80}, "button",
                   "Level " + std::to_string(i));
        }
        button(root, "bTotal", {250, 430, 190, 80}, "button.gold", "TOTAL");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "ranking") {
        title(root, idioma, "Clasificación", "Ranking");
        graphic(root, "board", {24, 120, 432, 560}, "panel.board");
        for (int i = 0; i < 5; ++i) {
            const float y = 150 + float(i) * 104;
            graphic(root, "place" + std::to_string(i), {40, y, 56, 72}, "text.place",
                    std::to_string(i + 1));
            field(root, "Username" + std::to_string(i), {104, y, 210, 72}, "text.row");
            field(root, "Score" + std::to_string(i), {318, y, 122, 72}, "text.row.score");
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "moreApps") {
        title(root, idioma, "Más aplicaciones", "More apps");
        for (int i = 1; i <= 8; ++i) {
            const float x = i % 2 ? 40 : 250;
            const float y = 130 + float((i - 1) / 2) * 130;
            button(root, "bApp" + std::to_string(i), {x, y, 190, 110}, "button.app",
                   i == 8 ? "Web" : "App " + std::to_string(i));
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuClubsArtistas") {
        title(root, idioma, "Bandas y clubs", "Bands and clubs");
        menuColumn<3>(root, idioma,
                      {{{"bArtistas", "bands", "Bandas", "Bands"},
                        {"bClubs", "clubs", "Clubs", "Clubs"},
                        {"bInfo", "info", "Información", "Information"}}},
                      200, 120);
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuArtistas") {
        title(root, idioma, "Bandas", "Bands");
        static const std::array<std::array<const char*, 2>, 7> bands = {{
            {"bSibaris", "Sibaris"},
            {"bRude", "Rude City Riot"},
            {"bG7", "G7 Jazz Ska Band"},
            {"bSiluetas", "Mil Siluetas"},
            {"bUnder", "Underneed"},
            {"bLower", "Lower Coast Skies"},
            {"bAbraxaz", "Abraxaz"},
        }};
        for (int i = 0; i < 7; ++i) {
            button(root, bands[i][0], {60, 120 + float(i) * 88, 360, 72}, "button.band",
                   bands[i][1]);
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "infoArtistas") {
        // The card: one frame per band, labelled with the band's `group` value.
        auto& card = root.add(std::make_unique<Clip>("mCard", Box{30, 110, 420, 600}, 7));
        card.look = "panel.card";
        static const std::array<std::array<const char*, 2>, 7> frames = {{
            {"G7", "G7 Jazz Ska Band"},
            {"Lower", "Lower Coast Skies"},
            {"Siluetas", "Mil Siluetas"},
            {"Rude", "Rude City Riot"},
            {"Sibaris", "Sibaris"},
            {"Under", "Underneed"},
            {"Abraxaz", "Abraxaz"},
        }};
        for (int f = 1; f <= 7; ++f) {
            card.setLabel(f, frames[f - 1][0]);
            auto& name = graphic(card, std::string("name") + frames[f - 1][0],
                                 {50, 150, 380, 200}, "text.band", frames[f - 1][1]);
            name.onFrames = {f};
        }
        button(card, "bFace", {60, 420, 360, 72}, "button.link.facebook", "Facebook");
        button(card, "bTwitter", {60, 510, 360, 72}, "button.link.twitter", "Twitter");
        button(card, "bBio", {60, 600, 360, 72}, "button.link.bio", "Tembrio");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuClubs") {
        title(root, idioma, "Clubs", "Clubs");
        static const std::array<const char*, 3> clubs = {"Pagesos", "Bar la Goleta", "Roses"};
        for (int i = 0; i < 3; ++i) {
            const float y = 130 + float(i) * 190;
            graphic(root, "club" + std::to_string(i + 1), {40, y, 400, 60}, "text.band", clubs[i]);
            button(root, "bFace" + std::to_string(i + 1), {40, y + 70, 190, 72},
                   "button.link.facebook", "Facebook");
            if (i < 2) {
                button(root, "bTwitter" + std::to_string(i + 1), {250, y + 70, 190, 72},
                       "button.link.twitter", "Twitter");
            }
        }
        button(root, "bVolver", kBack, "button.back");
    }
}

void buildShopQuiz(std::string_view id, std::string_view idioma, Clip& root) {
    if (id == "menuItems") {
        title(root, idioma, "Tienda", "Shop");
        for (const auto& g : guitarTable()) {
            button(root, "bItem" + std::to_string(g.number),
                   {60, 120 + float(g.number - 1) * 100, 360, 84},
                   "button.guitar." + std::to_string(g.number), std::string(g.name));
        }
        button(root, "bInfo", {20, 690, 72, 72}, "button.icon.info");
        button(root, "bVolver", kBack, "button.back");
    } else if (id.rfind("item", 0) == 0 && id.size() == 5) {
        const PageText t = pageText(id);
        addLanguagePanel(root, "info", {30, 112, 420, 420}, "panel.guitar", t.es, t.en);
        auto& compra = root.add(std::make_unique<Clip>("mCompra", Box{60, 560, 360, 100}, 3));
        compra.look = "panel.buy";
        compra.setLabel(1, "ES");
        compra.setLabel(2, "EN");
        compra.setLabel(3, "KO");
        button(compra, "bComprar", {90, 570, 300, 80}, "button.gold", "Comprar").onFrames = {1};
        button(compra, "bBuy", {90, 570, 300, 80}, "button.gold", "Buy").onFrames = {2};
        field(compra, "tInfo", {60, 570, 360, 80}, "text.message").onFrames = {3};
        addLanguagePanel(root, "mComprado", {60, 560, 360, 100}, "panel.owned", "¡Ya es tuya!",
                         "It's yours!");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuQuiz") {
        title(root, idioma, "Quiz musical", "Music quiz");
        graphic(root, "art", {90, 130, 300, 300}, "art.quiz");
        button(root, "bQuiz", {60, 470, 360, 96}, "button.play", "\u25B6");
        button(root, "bInfo", {20, 690, 72, 72}, "button.icon.info");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "quiz") {
        field(root, "tTiempo", {24, 104, 120, 32}, "text.caption");
        field(root, "tCrono", {24, 134, 120, 60}, "text.figure.timer");
        field(root, "tPreguntas", {170, 104, 140, 32}, "text.caption");
        field(root, "tCuantasPreguntas", {170, 134, 140, 60}, "text.figure");
        field(root, "tFans", {336, 104, 120, 90}, "text.figure.fans");
        field(root, "pregunta", {24, 210, 432, 150}, "text.question");
        for (int k = 1; k <= 4; ++k) {
            const float y = 376 + float(k - 1) * 100;
            auto& sombra = root.add(std::make_unique<Clip>("sombra" + std::to_string(k),
                                                           Box{24, y, 432, 88}, 3));
            sombra.look = "answer.mark";
            sombra.setLabel(2, "OK");
            sombra.setLabel(3, "KO");
            field(root, "resp" + std::to_string(k), {44, y, 392, 88}, "text.answer");
            auto& answer = root.add(
                std::make_unique<Clip>("bBut" + std::to_string(k), Box{24, y, 432, 88}, 2));
            answer.look = "answer.button";
            button(answer, "bOK", {24, y, 432, 88}, "button.answer").onFrames = {1};
            button(answer, "bKO", {24, y, 432, 88}, "button.answer").onFrames = {2};
        }
        button(root, "bVolver", kBack, "button.back");
    }
}

void buildTour(Clip& root, std::string_view idioma) {
    title(root, idioma, "Gira", "Tour");
    // Seven stops along a road across the map, level 1 at the bottom.
    static const std::array<Box, kLevelCount> gates = {{
        {60, 560, 110, 110},
        {300, 520, 110, 110},
        {90, 400, 110, 110},
        {290, 350, 110, 110},
        {70, 220, 110, 110},
        {270, 180, 110, 110},
        {180, 100, 110, 84},
    }};
    int i = 0;
    for (const auto& level : levelTable()) {
        std::string name = "mLvl" + std::string(level.key.substr(3));
        auto& gate = root.add(std::make_unique<Clip>(name, gates[i], 3));
        gate.look = "gate";
        gate.caption = std::to_string(level.number);
        button(gate, "bBanned", gates[i], "gate.locked", gate.caption).onFrames = {1};
        button(gate, "bJugar", gates[i], "gate.open", gate.caption).onFrames = {2};
        button(gate, "bJugar2", gates[i], "gate.done", gate.caption).onFrames = {3};
        ++i;
    }
    field(root, "tInfo", {30, 690, 420, 70}, "text.message");
    button(root, "bVolver", kBack, "button.back");
    // The contract offer slides in from the bottom: frames 2..8 enter, 9..14 leave.
    auto& mano = root.add(std::make_unique<Clip>("mMano", Box{20, 180, 440, 460}, 14));
    mano.look = "offer";
    mano.setLabel(2, "entra");
    mano.setLabel(9, "sale");
    field(mano, "tUser", {50, 220, 380, 50}, "text.heading");
    field(mano, "tInfo", {50, 280, 380, 200}, "text.offer");
    addLanguagePanel(mano, "mVolar", {50, 520, 180, 80}, "panel.caption", "¡Acepto!", "Deal!");
    addLanguagePanel(mano, "mRechazar", {250, 520, 180, 80}, "panel.caption", "No, gracias",
                     "No, thanks");
    button(mano, "bVolar", {50, 520, 180, 80}, "button.accept");
    button(mano, "bRechazar", {250, 520, 180, 80}, "button.decline");
    // Off view on frames 1 and 14: nothing of the offer can be seen or tapped there.
    for (const auto& child : mano.children()) {
        for (int f = 2; f <= 13; ++f) child->onFrames.push_back(f);
    }
}

}  // namespace

Clip& addLanguagePanel(Control& parent, std::string name, Box box, std::string look,
                       std::string_view textES, std::string_view textEN) {
    auto& panel = parent.add(std::make_unique<Clip>(std::move(name), box, 2));
    panel.look = std::move(look);
    panel.setLabel(1, "ES");
    panel.setLabel(2, "EN");
    graphic(panel, "ES", box, "text.body", std::string(textES)).onFrames = {1};
    graphic(panel, "EN", box, "text.body", std::string(textEN)).onFrames = {2};
    return panel;
}

std::unique_ptr<Clip> buildScreen(int frame, std::string_view idioma) {
    const std::string_view id = screenRow(frame).id;
    auto root = screenRoot(frame, frame >= 2 && frame <= 4 ? "bg.splash" : "bg.club");
    if (frame <= 5) {
        buildStart(frame, *root);
    } else if (id == "loginSinReg" || id == "loginConReg" || id == "registro") {
        buildAccount(id, *root);
    } else if (id == "info" || id == "info2" || id == "infoAmpli" || id == "creditos" ||
               id == "infoClubs" || id == "infoItems" || id == "infoQuiz") {
        infoPage(*root, id);
    } else if (id == "tour") {
        root->look = "bg.map";
        buildTour(*root, idioma);
    } else if (id == "menuItems" || id.rfind("item", 0) == 0 || id == "menuQuiz" || id == "quiz") {
        buildShopQuiz(id, idioma, *root);
    } else {
        buildMenus(id, idioma, *root);
    }
    return root;
}

}  // namespace gira
