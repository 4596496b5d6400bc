// How the music quiz is laid out: its menu and the question screen with its four answers.
#pragma once

#include <string_view>

#include "engine/Control.h"

namespace gira {

void layOutQuizMenu(Clip& root, std::string_view idioma);  // "menuQuiz"
void layOutQuestion(Clip& root, std::string_view idioma);  // "quiz"

}  // namespace gira
