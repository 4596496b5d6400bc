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
constexpr Box kBack{20, 20, 72, 72};    // bVolver: top left on every screen
constexpr Box kClose{388, 20, 72, 72};  // bBack of the two menus: top right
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

// A drawn text of the current language (labels, hints; no control of the design).
void text(Control& root, std::string name, Box box, std::string look, std::string_view idioma,
          std::string_view es, std::string_view en) {
    graphic(root, std::move(name), box, std::move(look), std::string(byLanguage(idioma, es, en)));
}

// A Spanish and an English drawing on the frames "ES" (1) and "EN" (2) of a language panel.
void perLanguage(Clip& panel, const std::string& name, Box box, const std::string& look,
                 std::string_view es, std::string_view en) {
    graphic(panel, name + "ES", box, look, std::string(es)).onFrames = {1};
    graphic(panel, name + "EN", box, look, std::string(en)).onFrames = {2};
}

// A language panel that draws nothing itself: its frames carry a title and labels.
Clip& languageGroup(Control& root, const std::string& name, std::string_view titleES,
                    std::string_view titleEN) {
    return addLanguagePanel(root, name, {0, 0, kStageWidth, kStageHeight}, "group", titleES,
                            titleEN, "text.title", kTitle);
}

void infoPage(Clip& root, std::string_view id) {
    const PageText t = pageText(id);
    addLanguagePanel(root, "info", kInfoPanel, "panel.info", t.es, t.en);
    button(root, "bVolver", kBack, "button.back");
}

// A column of wide menu buttons, each with its icon, captions in the current language.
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
        button(root, e.name, {60, y, 360, 80}, std::string("button.with.") + e.icon,
               std::string(byLanguage(idioma, e.es, e.en)));
        y += step;
    }
}

std::unique_ptr<Clip> screenRoot(int frame, std::string look) {
    auto root = std::make_unique<Clip>(std::string(screenRow(frame).id),
                                       Box{0, 0, kStageWidth, kStageHeight}, 1);
    root->look = std::move(look);
    return root;
}

void buildStart(int frame, Clip& root) {
    switch (frame) {
        case 1:
            graphic(root, "logo", {60, 210, 360, 170}, "logo");
            graphic(root, "barra", {70, 520, 340, 26}, "preload.bar");
            graphic(root, "loading", {70, 560, 340, 40}, "text.label.center", "Cargando · Loading");
            break;
        case 2:
        case 3:
        case 4:
            graphic(root, "splash", {0, 0, kStageWidth, kStageHeight},
                    "splash." + std::to_string(frame - 1));
            break;
        case 5:
            graphic(root, "logo", {60, 100, 360, 170}, "logo");
            graphic(root, "prompt", {40, 300, 400, 48}, "text.heading", "Elige tu idioma");
            graphic(root, "promptEN", {40, 344, 400, 40}, "text.label.center",
                    "Choose your language");
            button(root, "bES", {70, 420, 340, 96}, "button.with.flag.es", "Español");
            button(root, "bEN", {70, 550, 340, 96}, "button.with.flag.en", "English");
            break;
    }
}

void buildAccount(std::string_view id, std::string_view idioma, Clip& root) {
    if (id == "loginSinReg") {
        graphic(root, "board", {30, 124, 420, 436}, "panel.board");
        auto& fondo = languageGroup(root, "fondo", "Jugar como invitado", "Play as a guest");
        perLanguage(fondo, "intro", {56, 148, 368, 110}, "text.body",
                    "Tu progreso se guarda en este aparato. Elige el nombre con el que te "
                    "conocerá el público.",
                    "Your progress is kept on this device. Choose the name the crowd will know "
                    "you by.");
        perLanguage(fondo, "labelUser", {60, 284, 360, 36}, "text.label", "Nombre de artista",
                    "Stage name");
        field(root, "tUser", {60, 322, 360, 68}, "field.input", true);
        button(root, "bPlayAsGuest", {60, 440, 360, 88}, "button.with.play",
               std::string(byLanguage(idioma, "¡A tocar!", "Let's play!")));
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "loginConReg") {
        graphic(root, "board", {30, 118, 420, 430}, "panel.board");
        auto& fondo = languageGroup(root, "fondo", "Entrar", "Log in");
        perLanguage(fondo, "labelUser", {60, 140, 360, 36}, "text.label", "Usuario", "Username");
        field(root, "tUser", {60, 178, 360, 68}, "field.input", true);
        perLanguage(fondo, "labelPass", {60, 262, 360, 36}, "text.label", "Contraseña", "Password");
        auto& pass = field(root, "tPass", {60, 300, 360, 68}, "field.input", true);
        pass.masked = true;
        field(root, "tInfoUser", {40, 376, 400, 48}, "text.message");
        button(root, "bPlay", {60, 436, 360, 88}, "button.with.play",
               std::string(byLanguage(idioma, "Entrar", "Log in")));
        perLanguage(fondo, "hint", {60, 572, 360, 40}, "text.label.center",
                    "¿Aún no tienes cuenta?", "No account yet?");
        paired(root, "bRegistro", {90, 616, 300, 72}, "button.small", "Crear una cuenta",
               "Create an account");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "registro") {
        graphic(root, "board", {24, 104, 432, 440}, "panel.board");
        auto& fondo = languageGroup(root, "fondo", "Crear una cuenta", "Create an account");
        static const std::array<std::array<const char*, 3>, 4> rows = {{
            {"tUser", "Usuario", "Username"},
            {"tMail", "Correo electrónico", "Email"},
            {"tPass", "Contraseña", "Password"},
            {"tPass2", "Repite la contraseña", "Repeat the password"},
        }};
        for (int i = 0; i < 4; ++i) {
            const float y = 116 + float(i) * 90;
            perLanguage(fondo, std::string("label") + rows[i][0], {52, y, 376, 30}, "text.label",
                        rows[i][1], rows[i][2]);
            auto& f = field(root, rows[i][0], {52, y + 30, 376, 56}, "field.input", true);
            f.masked = i >= 2;
        }
        field(root, "status_txt", {36, 482, 408, 52}, "text.message");
        paired(root, "bRegistro", {90, 560, 300, 76}, "button.gold", "Registrarse", "Sign up");
        paired(root, "bPrivacidad", {30, 690, 200, 64}, "button.small", "Privacidad", "Privacy");
        paired(root, "bTerminos", {250, 690, 200, 64}, "button.small", "Condiciones",
               "Terms of use");
        perLanguage(fondo, "legal", {30, 648, 420, 36}, "text.label.center",
                    "Al registrarte aceptas las condiciones", "By signing up you accept the terms");
        button(root, "bVolver", kBack, "button.back");
    }
}

// "Mi primer contrato!" reads as "¡Mi primer contrato!" on the board.
std::string spanishExclamation(std::string_view name) {
    std::string out(name);
    if (!out.empty() && out.back() == '!' && out.rfind("¡", 0) != 0) out = "¡" + out;
    return out;
}

void buildMenus(std::string_view id, std::string_view idioma, Clip& root) {
    if (id == "menu1") {
        graphic(root, "logo", {50, 56, 380, 170}, "logo");
        const PageText t = pageText("menu1");
        addLanguagePanel(root, "info", {36, 240, 408, 212}, "panel.board", t.es, t.en);
        paired(root, "bSinReg", {60, 476, 360, 86}, "button.with.play", "Jugar como invitado",
               "Play as a guest");
        paired(root, "bConReg", {60, 580, 360, 86}, "button.with.fans", "Entrar con mi cuenta",
               "Log in to my account");
        button(root, "bInfo", {20, 700, 72, 72}, "button.icon.info");
        button(root, "bBack", kClose, "button.close");
    } else if (id == "menu2") {
        field(root, "tUser", kTitle, "text.heading");
        // The three figures on a card, each with its icon and a label under it.
        graphic(root, "figures", {16, 100, 448, 124}, "panel.card");
        field(root, "tFans", {28, 106, 136, 76}, "text.figure.fans");
        field(root, "tCash", {172, 106, 136, 76}, "text.figure.cash");
        field(root, "tScore", {316, 106, 136, 76}, "text.figure.score");
        text(root, "labelFans", {28, 182, 136, 34}, "text.label.center", idioma, "Fans", "Fans");
        text(root, "labelCash", {172, 182, 136, 34}, "text.label.center", idioma, "Dinero", "Cash");
        text(root, "labelScore", {316, 182, 136, 34}, "text.label.center", idioma, "Puntos",
             "Score");
        // The board carries the captions of the six destinations, in its language.
        auto& board =
            addLanguagePanel(root, "mPizarra", {20, 240, 440, 456}, "panel.board", "", "");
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
    } else if (id == "menuAmpli") {
        title(root, idioma, "Ampli", "Amp");
        menuColumn<5>(root, idioma,
                      {{{"bCreditos", "credits", "Créditos", "Credits"},
                        {"bLogros", "trophy", "Logros", "Achievements"},
                        {"bRanking", "ranking", "Clasificaciones", "Rankings"},
                        {"bMoreApps", "apps", "Más aplicaciones", "More apps"},
                        {"bInfo", "info", "Información", "Information"}}},
                      150, 104);
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "logros") {
        graphic(root, "board", {24, 108, 432, 600}, "panel.board");
        auto& fondo = languageGroup(root, "fondo", "Logros", "Achievements");
        perLanguage(fondo, "intro", {40, 120, 400, 40}, "text.label.center",
                    "Cada logro te da fans", "Every achievement earns you fans");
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
    } else if (id == "menuRanking") {
        title(root, idioma, "Clasificaciones", "Rankings");
        text(root, "hint", {40, 110, 400, 40}, "text.label.center", idioma,
             "Elige un nivel o la general", "Choose a level or the overall one");
        // Two a row, one per level, and the overall ranking in the slot after the last level.
        const auto slot = [](int i) {
            const int row = (i - 1) / 2;
            return Box{i % 2 ? 40.0f : 250.0f, 160 + float(row) * 104, 190, 84};
        };
        for (int i = 1; i <= kLevelCount; ++i) {
            button(root, "bNivel" + std::to_string(i), slot(i), "button",
                   "Nivel " + std::to_string(i));
            button(root, "bLevel" + std::to_string(i), slot(i), "button",
                   "Level " + std::to_string(i));
        }
        button(root, "bTotal", slot(kLevelCount + 1), "button.gold",
               std::string(byLanguage(idioma, "General", "Overall")));
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "ranking") {
        // The rows are the server's texts in the server's order: no title, place or heading
        // of ours.
        graphic(root, "board", {24, 108, 432, 580}, "panel.board");
        for (int i = 0; i < 5; ++i) {
            const float y = 140 + float(i) * 106;
            field(root, "Username" + std::to_string(i), {40, y, 270, 76}, "text.row");
            field(root, "Score" + std::to_string(i), {318, y, 122, 76}, "text.row.score");
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "moreApps") {
        title(root, idioma, "Más aplicaciones", "More apps");
        for (int i = 1; i <= 8; ++i) {
            const float x = i % 2 ? 40 : 250;
            const int row = (i - 1) / 2;
            const float y = 120 + float(row) * 136;
            button(root, "bApp" + std::to_string(i), {x, y, 190, 120},
                   i == 8 ? "button.tile.web" : "button.tile.apps",
                   i == 8 ? "Web" : "App " + std::to_string(i));
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuClubsArtistas") {
        title(root, idioma, "Bandas y clubs", "Bands and clubs");
        graphic(root, "art", {140, 110, 200, 170}, "art.bands");
        menuColumn<3>(root, idioma,
                      {{{"bArtistas", "bands", "Bandas", "Bands"},
                        {"bClubs", "clubs", "Clubs", "Clubs"},
                        {"bInfo", "info", "Información", "Information"}}},
                      310, 112);
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuArtistas") {
        title(root, idioma, "Bandas", "Bands");
        for (const auto& level : levelTable()) {
            button(root, "b" + std::string(level.bandPage.group),
                   {60, 116 + float(level.number - 1) * 90, 360, 76}, "button.with.bands",
                   std::string(level.bandPage.title));
        }
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "infoArtistas") {
        title(root, idioma, "Bandas", "Bands");
        // The card: one frame per band, labelled with the band's `group` value.
        auto& card = root.add(std::make_unique<Clip>("mCard", Box{30, 110, 420, 600}, kLevelCount));
        card.look = "panel.board";
        // Each frame: the band's picture in its level's song card look, its label and its name.
        for (int f = 1; f <= kLevelCount; ++f) {
            const LevelInfo& level = *levelByCardFrame(f);
            const std::string group(level.bandPage.group);
            graphic(card, "art" + group, {130, 136, 220, 150}, "art.band", std::string(level.key))
                .onFrames = {f};
            card.setLabel(f, group);
            auto& name = graphic(card, "name" + group, {50, 290, 380, 90}, "text.band",
                                 std::string(level.bandPage.title));
            name.onFrames = {f};
        }
        text(card, "follow", {50, 378, 380, 36}, "text.label.center", idioma, "Síguelos en",
             "Follow them on");
        button(card, "bFace", {60, 420, 360, 76}, "button.with.facebook", "Facebook");
        button(card, "bTwitter", {60, 510, 360, 76}, "button.with.twitter", "Twitter");
        button(card, "bBio", {60, 600, 360, 76}, "button.with.bio", "Tembrio");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "menuClubs") {
        title(root, idioma, "Clubs", "Clubs");
        static const std::array<const char*, 3> clubs = {"Pagesos", "Bar la Goleta", "Roses"};
        for (int i = 0; i < 3; ++i) {
            const float y = 116 + float(i) * 200;
            graphic(root, "card" + std::to_string(i + 1), {24, y, 432, 180}, "panel.card");
            graphic(root, "club" + std::to_string(i + 1), {40, y + 12, 400, 64}, "text.band",
                    clubs[i]);
            button(root, "bFace" + std::to_string(i + 1), {40, y + 90, 190, 72},
                   "button.with.facebook", "Facebook");
            if (i < 2) {
                button(root, "bTwitter" + std::to_string(i + 1), {250, y + 90, 190, 72},
                       "button.with.twitter", "Twitter");
            }
        }
        button(root, "bVolver", kBack, "button.back");
    }
}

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

void buildShopQuiz(std::string_view id, std::string_view idioma, Clip& root) {
    if (id == "menuItems") {
        title(root, idioma, "Tienda", "Shop");
        for (const auto& g : guitarTable()) {
            button(root, "bItem" + std::to_string(g.number),
                   {40, 116 + float(g.number - 1) * 104, 400, 88},
                   "button.guitar." + std::to_string(g.number),
                   std::string(g.name) + "\r" + priceText(g, idioma));
        }
        button(root, "bInfo", {20, 700, 72, 72}, "button.icon.info");
        button(root, "bVolver", kBack, "button.back");
    } else if (id.rfind("item", 0) == 0 && id.size() == 5) {
        title(root, idioma, "Tienda", "Shop");
        const PageText t = pageText(id);
        const Box panel{30, 108, 420, 444};
        addLanguagePanel(root, "info", panel, "panel.guitar." + std::string(id.substr(4)), t.es,
                         t.en, "text.page", Box{panel.x, panel.y + 200, panel.w, panel.h - 200});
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
    } else if (id == "menuQuiz") {
        title(root, idioma, "Quiz musical", "Music quiz");
        graphic(root, "art", {90, 120, 300, 280}, "art.quiz");
        text(root, "hint", {40, 404, 400, 48}, "text.label.center", idioma,
             "Veinte preguntas · 2 fans por acierto", "Twenty questions · 2 fans each");
        button(root, "bQuiz", {60, 470, 360, 96}, "button.with.play",
               std::string(byLanguage(idioma, "¡Empezar!", "Start!")));
        button(root, "bInfo", {20, 700, 72, 72}, "button.icon.info");
        button(root, "bVolver", kBack, "button.back");
    } else if (id == "quiz") {
        title(root, idioma, "Quiz", "Quiz");
        graphic(root, "figures", {16, 98, 448, 104}, "panel.card");
        field(root, "tTiempo", {24, 102, 136, 30}, "text.label.center");
        field(root, "tCrono", {24, 132, 136, 64}, "text.figure.timer");
        field(root, "tPreguntas", {172, 102, 136, 30}, "text.label.center");
        field(root, "tCuantasPreguntas", {172, 132, 136, 64}, "text.figure");
        field(root, "tFans", {320, 114, 136, 80}, "text.figure.fans");
        field(root, "pregunta", {24, 214, 432, 146}, "text.question");
        for (int k = 1; k <= 4; ++k) {
            const float y = 378 + float(k - 1) * 100;
            auto& sombra = root.add(
                std::make_unique<Clip>("sombra" + std::to_string(k), Box{24, y, 432, 88}, 3));
            sombra.look = "answer.mark";
            sombra.setLabel(2, "OK");
            sombra.setLabel(3, "KO");
            field(root, "resp" + std::to_string(k), {44, y, 352, 88}, "text.answer");
            auto& answer = root.add(
                std::make_unique<Clip>("bBut" + std::to_string(k), Box{24, y, 432, 88}, 2));
            answer.look = "group";
            button(answer, "bOK", {24, y, 432, 88}, "button.answer").onFrames = {1};
            button(answer, "bKO", {24, y, 432, 88}, "button.answer").onFrames = {2};
        }
        button(root, "bVolver", kBack, "button.back");
    }
}

void buildTour(Clip& root, std::string_view idioma) {
    title(root, idioma, "Gira", "Tour");
    // A stop per level along a road across the map, level 1 at the bottom.
    for (const auto& level : levelTable()) {
        const Box& box = level.tour.gate;
        auto& gate = root.add(std::make_unique<Clip>(gateName(level), box, 3));
        gate.look = "gate";
        gate.caption = std::to_string(level.number);
        button(gate, "bBanned", box, "gate.locked", gate.caption).onFrames = {1};
        button(gate, "bJugar", box, "gate.open", gate.caption).onFrames = {2};
        button(gate, "bJugar2", box, "gate.done", gate.caption).onFrames = {3};
    }
    field(root, "tInfo", {30, 690, 420, 80}, "text.message");
    button(root, "bVolver", kBack, "button.back");
    // The contract offer slides in from the bottom: frames 2..8 enter, 9..14 leave.
    auto& mano = root.add(std::make_unique<Clip>("mMano", Box{20, 180, 440, 460}, 14));
    mano.look = "offer";
    mano.blocksTaps = true;  // the card covers the gates beneath it
    mano.setLabel(2, "entra");
    mano.setLabel(9, "sale");
    field(mano, "tUser", {50, 244, 380, 50}, "text.heading");
    field(mano, "tInfo", {50, 300, 380, 210}, "text.offer");
    // The buttons lie under their captions.
    button(mano, "bVolar", {50, 536, 180, 80}, "button.accept");
    button(mano, "bRechazar", {250, 536, 180, 80}, "button.decline");
    // Like every language panel, set to the language when the screen is entered, so the
    // captions do not change as the offer lands (its frame 8 sets them again).
    addLanguagePanel(mano, "mVolar", {50, 536, 180, 80}, "panel.caption", "¡Acepto!", "Deal!",
                     "text.caption.dark")
        .gotoAndStop(idioma);
    addLanguagePanel(mano, "mRechazar", {250, 536, 180, 80}, "panel.caption", "No, gracias",
                     "No, thanks", "text.caption")
        .gotoAndStop(idioma);
    // Off view on frames 1 and 14: nothing of the offer can be seen or tapped there.
    for (const auto& child : mano.children()) {
        for (int f = 2; f <= 13; ++f) child->onFrames.push_back(f);
    }
}

}  // namespace

Clip& addLanguagePanel(Control& parent, std::string name, Box box, std::string look,
                       std::string_view textES, std::string_view textEN,
                       const std::string& textLook, std::optional<Box> textBox) {
    auto& panel = parent.add(std::make_unique<Clip>(std::move(name), box, 2));
    panel.look = std::move(look);
    panel.setLabel(1, "ES");
    panel.setLabel(2, "EN");
    const Box at = textBox.value_or(box);
    graphic(panel, "ES", at, textLook, std::string(textES)).onFrames = {1};
    graphic(panel, "EN", at, textLook, std::string(textEN)).onFrames = {2};
    return panel;
}

std::unique_ptr<Clip> buildScreen(int frame, std::string_view idioma) {
    const std::string_view id = screenRow(frame).id;
    auto root = screenRoot(frame, frame >= 2 && frame <= 4 ? "bg.splash" : "bg.club");
    if (frame <= 5) {
        buildStart(frame, *root);
    } else if (id == "loginSinReg" || id == "loginConReg" || id == "registro") {
        buildAccount(id, idioma, *root);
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
