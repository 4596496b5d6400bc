#include "art/DemoScenes.h"

namespace gira::art {

namespace {
template <class T>
T& put(Control& parent, const std::string& name, Box box, const std::string& look,
       const std::string& caption = {}) {
    T& c = parent.add(std::make_unique<T>(name, box));
    c.look = look;
    c.caption = caption;
    return c;
}

Clip& putClip(Control& parent, const std::string& name, Box box, int frames,
              const std::string& look) {
    Clip& c = parent.add(std::make_unique<Clip>(name, box, frames));
    c.look = look;
    return c;
}

std::unique_ptr<Clip> screen(const std::string& look) {
    auto root = std::make_unique<Clip>("screen", Box{0, 0, 480, 800}, 1);
    root->look = look;
    return root;
}

std::unique_ptr<Clip> preload() {
    auto root = screen("bg.club");
    put<Graphic>(*root, "logo", Box{60, 220, 360, 220}, "logo");
    put<Graphic>(*root, "barra", Box{80, 520, 320, 26}, "preload.bar").value = 0.62f;
    put<Graphic>(*root, "pct", Box{80, 556, 320, 30}, "text.caption", "62 %");
    return root;
}

std::unique_ptr<Clip> language() {
    auto root = screen("bg.club");
    put<Graphic>(*root, "logo", Box{70, 90, 340, 190}, "logo");
    put<Graphic>(*root, "q", Box{40, 320, 400, 50}, "text.heading", "IDIOMA \u00b7 LANGUAGE");
    put<Graphic>(*root, "flagEs", Box{90, 400, 120, 80}, "lang.flag.es");
    put<Graphic>(*root, "flagEn", Box{270, 400, 120, 80}, "lang.flag.en");
    put<Button>(*root, "bES", Box{60, 500, 180, 72}, "button", "ESPA\u00d1OL");
    put<Button>(*root, "bEN", Box{250, 500, 180, 72}, "button", "ENGLISH").pressed = true;
    return root;
}

std::unique_ptr<Clip> menu2() {
    auto root = screen("bg.club");
    put<Graphic>(*root, "logo", Box{130, 18, 220, 110}, "logo");
    put<Button>(*root, "bBack", Box{398, 24, 64, 64}, "button.close");
    put<Button>(*root, "bInfo", Box{18, 24, 64, 64}, "button.icon.info");
    Clip& board = putClip(*root, "mPizarra", Box{24, 140, 432, 268}, 2, "panel.board");
    put<TextField>(board, "tUser", Box{44, 152, 392, 52}, "text.heading").text =
        "Mar\u00eda Jos\u00e9 Pe\u00f1a";
    put<TextField>(board, "tFans", Box{48, 208, 384, 62}, "text.figure.fans").text = "12.480";
    put<TextField>(board, "tCash", Box{48, 272, 384, 62}, "text.figure.cash").text = "3.250";
    put<TextField>(board, "tScore", Box{48, 336, 384, 62}, "text.figure.score").text = "987.655";
    const char* captions[] = {"GIRA", "AMPLI", "CLUBES Y ARTISTAS", "GUITARRAS", "QUIZ MUSICAL"};
    const char* looks[] = {"button.with.tour", "button.with.amp", "button.with.clubs",
                           "button.with.guitar", "button.with.quiz"};
    const char* names[] = {"bTour", "bAmpli", "bClubs", "bItems", "bQuiz"};
    for (int i = 0; i < 5; ++i) {
        auto& b =
            put<Button>(*root, names[i], Box{60, 428 + i * 72.0f, 360, 64}, looks[i], captions[i]);
        b.pressed = i == 2;
    }
    return root;
}

std::unique_ptr<Clip> info() {
    auto root = screen("bg.club");
    put<Graphic>(*root, "title", Box{40, 30, 400, 70}, "text.title", "\u00bfC\u00d3MO SE JUEGA?");
    put<Graphic>(*root, "info", Box{28, 110, 424, 560}, "panel.info",
                 "\u00a1Bienvenido a la gira! Eres el guitarrista que acepta contratos de siete "
                 "bandas. Las notas caen por sus carriles: toca el bot\u00f3n del carril cuando la "
                 "nota cubra su diana.\r\r"
                 "Cada acierto suma puntos y llena la barra de estrellas; al final de la "
                 "canci\u00f3n las estrellas se convierten en fans y el concierto te paga en "
                 "efectivo (\u20ac).\r\r"
                 "Con el dinero compras guitarras que multiplican tu puntuaci\u00f3n. \u00bfTe "
                 "atreves con el quiz musical? Veinte preguntas, poco tiempo y muchos fans en "
                 "juego.\r\r"
                 "Se\u00f1ales: a\u00f1o, ni\u00f1o, canci\u00f3n, m\u00fasica, cami\u00f3n, "
                 "\u00e9xito, \u00edntimo.");
    put<Button>(*root, "bVolver", Box{40, 700, 64, 64}, "button.back");
    put<Button>(*root, "bPlay", Box{130, 700, 310, 64}, "button", "\u00a1A TOCAR!");
    return root;
}

std::unique_ptr<Clip> login() {
    auto root = screen("bg.club");
    put<Graphic>(*root, "title", Box{40, 40, 400, 70}, "text.title", "INICIAR SESI\u00d3N");
    put<Graphic>(*root, "board", Box{30, 130, 420, 380}, "panel.board");
    put<Graphic>(*root, "lUser", Box{56, 150, 368, 30}, "text.body", "Usuario");
    auto& user = put<TextField>(*root, "tUser", Box{56, 184, 368, 60}, "field.input", "tu nombre");
    user.text = "Nu\u00f1o";
    user.editable = true;
    put<Graphic>(*root, "lPass", Box{56, 262, 368, 30}, "text.body", "Contrase\u00f1a");
    auto& pass = put<TextField>(*root, "tPass", Box{56, 296, 368, 60}, "field.input");
    pass.text = "secreto\u00f1";
    pass.masked = true;
    pass.editable = true;
    put<Graphic>(*root, "tMsg", Box{56, 372, 368, 50}, "text.message",
                 "Usuario o contrase\u00f1a incorrectos");
    put<Button>(*root, "bPlay", Box{56, 430, 368, 66}, "button", "ENTRAR");
    put<Button>(*root, "bRegistro", Box{90, 540, 300, 64}, "button.small",
                "\u00bfNO TIENES CUENTA?");
    put<Button>(*root, "bVolver", Box{30, 706, 64, 64}, "button.back");
    return root;
}

std::unique_ptr<Clip> results() {
    auto root = screen("bg.stage");
    put<Graphic>(*root, "title", Box{40, 70, 400, 70}, "text.title", "\u00a1CONCIERTO!");
    put<Graphic>(*root, "board", Box{30, 160, 420, 300}, "panel.board");
    put<Graphic>(*root, "fans", Box{56, 180, 370, 72}, "text.figure.fans", "+1.250");
    put<Graphic>(*root, "cash", Box{56, 270, 370, 72}, "text.figure.cash", "+500");
    put<Graphic>(*root, "score", Box{56, 360, 370, 72}, "text.figure.score", "24.360");
    put<TextField>(*root, "tResultado", Box{30, 480, 420, 170}, "text.result").text =
        "\u00a1Logro conseguido!\rPrimer concierto sin fallos\rGuitarra: multiplicador x1,5";
    put<Button>(*root, "bVolver", Box{90, 690, 300, 68}, "button", "VOLVER A LA GIRA");
    return root;
}

std::unique_ptr<Clip> songCard() {
    auto root = demoPlayField(0);
    for (const auto& child : root->children()) {
        if (child->look.rfind("note.", 0) == 0 || child->look.rfind("fx.", 0) == 0) {
            child->visible = false;
        }
    }
    put<TextField>(*root, "tSong", Box{50, 230, 380, 200}, "text.songcard").text =
        "SALA EL SIBARIS\rLOS C\u00c1NDIDOS\r\u00abCanci\u00f3n de la ma\u00f1ana\u00bb";
    return root;
}
}  // namespace

std::unique_ptr<Clip> demoPlayField(int step) {
    auto root = screen("bg.stage");
    const char* lanes[] = {"Verde", "Roja", "Rosa", "Azul", "Naranja"};
    const float laneW = 84, left = 30;
    Clip& field = putClip(*root, "campo", Box{0, 70, 480, 730}, 1, "");
    for (int i = 0; i < 5; ++i) {
        const float x = left + i * laneW;
        put<Graphic>(field, std::string("sombra") + lanes[i], Box{x + 10, 560, 64, 64},
                     std::string("target.") + lanes[i]);
    }
    put<Graphic>(field, "barraFallo", Box{20, 660, 440, 22}, "failbar");
    const float noteY[] = {150, 330, 548, 240, 420};
    for (int i = 0; i < 5; ++i) {
        const float x = left + i * laneW;
        Clip& n = putClip(field, std::string("n") + lanes[i], Box{x + 10, noteY[i], 64, 64}, 26,
                          std::string("note.") + lanes[i]);
        const int frame = 2 + ((static_cast<int>(noteY[i]) / 25 + step) % 24);
        n.gotoAndPlay(frame);
        n.box.y = 70 + (frame - 2) * 26.0f;
    }
    for (int i = 0; i < 5; ++i) {
        const float x = left + i * laneW;
        auto& b = put<Button>(field, std::string("boton") + lanes[i], Box{x + 6, 700, 72, 72},
                              std::string("lane.button.") + lanes[i]);
        b.pressed = i == 2;
    }
    put<Graphic>(*root, "barraEstrellas", Box{20, 26, 250, 22}, "starbar").value = 0.73f;
    put<TextField>(*root, "score", Box{300, 8, 164, 60}, "text.score").text = "1.285";
    Clip& good = putClip(*root, "good", Box{140, 440, 200, 80}, 8, "fx.good");
    good.gotoAndPlay(3);
    Clip& combo = putClip(*root, "movCombo", Box{90, 260, 300, 100}, 12, "fx.combo");
    combo.gotoAndPlay(4);
    putClip(*root, "bad", Box{140, 440, 200, 80}, 8, "fx.bad");
    return root;
}

std::vector<DemoScene> demoScenes() {
    std::vector<DemoScene> out;
    out.push_back({"preload", "", preload()});
    out.push_back({"splash1", "", screen("splash.1")});
    out.push_back({"splash2", "", screen("splash.2")});
    out.push_back({"splash3", "", screen("splash.3")});
    out.push_back({"language", "", language()});
    out.push_back({"menu2", "ES", menu2()});
    out.push_back({"info", "ES", info()});
    out.push_back({"login", "ES", login()});
    out.push_back({"songcard", "ES", songCard()});
    out.push_back({"playfield", "ES", demoPlayField(0)});
    out.push_back({"results", "ES", results()});
    return out;
}

}  // namespace gira::art
