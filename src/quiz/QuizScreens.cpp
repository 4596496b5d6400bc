#include "quiz/QuizScreens.h"

#include <string>

#include "shell/LayoutKit.h"

namespace gira {

void layOutQuizMenu(Clip& root, std::string_view idioma) {
    title(root, idioma, "Quiz musical", "Music quiz");
    graphic(root, "art", {90, 120, 300, 280}, "art.quiz");
    text(root, "hint", {40, 404, 400, 48}, "text.label.center", idioma,
         "Veinte preguntas · 2 fans por acierto", "Twenty questions · 2 fans each");
    button(root, "bQuiz", {60, 470, 360, 96}, "button.with.play",
           std::string(byLanguage(idioma, "¡Empezar!", "Start!")));
    button(root, "bInfo", {20, 700, 72, 72}, "button.icon.info");
    button(root, "bVolver", kBack, "button.back");
}

void layOutQuestion(Clip& root, std::string_view idioma) {
    title(root, idioma, "Quiz", "Quiz");
    graphic(root, "figures", {16, 98, 448, 104}, "panel.card");
    field(root, "tTiempo", {24, 102, 136, 30}, "text.label.center");
    field(root, "tCrono", {24, 132, 136, 64}, "text.figure.timer");
    field(root, "tPreguntas", {172, 102, 136, 30}, "text.label.center");
    field(root, "tCuantasPreguntas", {172, 132, 136, 64}, "text.figure");
    text(root, "labelFans", {320, 102, 136, 30}, "text.label.center", idioma, "Fans", "Fans");
    field(root, "tFans", {320, 132, 136, 64}, "text.figure.fans");
    field(root, "pregunta", {24, 214, 432, 146}, "text.question");
    for (int k = 1; k <= 4; ++k) {
        const float y = 378 + float(k - 1) * 100;
        auto& sombra =
            root.add(std::make_unique<Clip>("sombra" + std::to_string(k), Box{24, y, 432, 88}, 3));
        sombra.look = "answer.mark";
        sombra.setLabel(2, "OK");
        sombra.setLabel(3, "KO");
        field(root, "resp" + std::to_string(k), {44, y, 352, 88}, "text.answer");
        auto& answer =
            root.add(std::make_unique<Clip>("bBut" + std::to_string(k), Box{24, y, 432, 88}, 2));
        answer.look = "group";
        button(answer, "bOK", {24, y, 432, 88}, "button.answer").onFrames = {1};
        button(answer, "bKO", {24, y, 432, 88}, "button.answer").onFrames = {2};
    }
    button(root, "bVolver", kBack, "button.back");
}

}  // namespace gira
