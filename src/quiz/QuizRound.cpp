#include "quiz/QuizRound.h"

#include <algorithm>
#include <cmath>

#include "engine/Control.h"
#include "quiz/AnswerButton.h"
#include "quiz/QuizBank.h"
#include "quiz/QuizScreens.h"
#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"
#include "shell/Texts.h"

namespace gira {

namespace {

constexpr TimeUs kCargaPeriod = millis(1000);
constexpr TimeUs kCronoPeriod = millis(1000);

std::string numbered(const char* name, int k) {
    return name + std::to_string(k);
}

}  // namespace

QuizRound::QuizRound(ScreenContext& shell) : shell_(shell) {
    shell_.addScreen({.id = screen::kMenuQuiz,
                      .back = screen::kMenu2,
                      .what = "quiz menu",
                      .layout = layOutQuizMenu,
                      .setUp = [this](Clip& root) { setUpMenu(root); }});
    shell_.addScreen(
        {.id = screen::kInfoQuiz,
         .back = screen::kMenuQuiz,
         .what = "its information page",
         .layout = [](Clip& root, std::string_view) { infoPage(root, "infoQuiz"); },
         .setUp = [this](Clip& root) { showLanguage(root, "info", shell_.getIdioma()); }});
    shell_.addScreen({.id = screen::kQuiz,
                      .back = screen::kMenuQuiz,
                      .what = "question screen",
                      .layout = layOutQuestion,
                      .setUp = [this](Clip& root) { setUpQuiz(root); }});
    shell_.replies().hooks().onQuizSaved = [this] {
        if (Clip* root = roundScreen()) setVisible(*root, "bVolver", true);
    };
}

std::unique_ptr<QuizRound> installQuiz(ScreenContext& shell) {
    return std::make_unique<QuizRound>(shell);
}

Clip* QuizRound::roundScreen() const {
    if (shell_.screenGeneration() != roundGeneration_ || shell_.screenId() != screen::kQuiz)
        return nullptr;
    return &shell_.screen();
}

// --- The quiz menu and the start --------------------------------------------------------------

void QuizRound::setUpMenu(Clip& root) {
    // A fresh wait timer: one left running by an earlier entry is dropped with its start.
    timerCargaTXT_ = std::make_unique<Timer>(shell_.scheduler(), kCargaPeriod);
    cant_ = kQuizCant;
    wordList_.clear();
    menuGeneration_ = shell_.screenGeneration();
    bindTap(root, "bInfo", "gotoInfoQuiz", [this] { shell_.gotoScreen(screen::kInfoQuiz); });
    bindTap(root, "bQuiz", "gotoQuiz", [this] { gotoQuiz(); });
}

void QuizRound::gotoQuiz() {
    const std::string_view name = quizFileName(shell_.getIdioma());
    if (name.empty()) return;
    // The file comes with the app: its text arrives before the tap's handling ends. A file
    // that cannot be read, or is damaged, changes nothing; the menu stays and the button can be
    // tapped again.
    const auto text = shell_.assets().read(std::string(name));
    if (!text) return;
    auto pieces = cutQuizText(*text);
    if (const std::string why = quizFileProblem(*text, pieces); !why.empty()) {
        shell_.log().notice("quiz: " + std::string(name) + " " + why + "; the quiz does not start");
        return;
    }
    txtLoaded(std::move(pieces));
}

void QuizRound::txtLoaded(std::vector<std::string> wordList) {
    wordList_ = std::move(wordList);
    timerCargaTXT_->onTick.bind("empezar", [this] { empezar(); });
    timerCargaTXT_->start();
}

void QuizRound::empezar() {
    timerCargaTXT_->stop();
    timerCargaTXT_->onTick.unbind("empezar");
    // Leaving the quiz menu during the wait cancels the start: the round opens only over the
    // menu entry that asked for it.
    if (shell_.screenGeneration() != menuGeneration_ || shell_.screenId() != screen::kMenuQuiz)
        return;
    shell_.gotoScreen(screen::kQuiz);
}

// --- The round ------------------------------------------------------------------------------

void QuizRound::setUpQuiz(Clip& root) {
    roundGeneration_ = shell_.screenGeneration();
    for (int k = 1; k <= 4; ++k) {
        if (auto* panel = root.findAs<Clip>(numbered("bBut", k))) {
            makeAnswerButton(
                *panel, [this, k] { successModo1(k); }, [this, k] { noSuccessModo1(k); });
        }
    }
    numPreguntas_ = 0;
    preguntasTotales_ = kPreguntasTotales;
    const std::string& idioma = shell_.getIdioma();
    setText(root, "tTiempo", std::string(inLanguage(idioma, "Tiempo", "Time")));
    setText(root, "tPreguntas", std::string(inLanguage(idioma, "Preguntas", "Questions")));
    crono_ = kCronoStart;
    setVisible(root, "bVolver", false);
    showFans(root);
    freshTempQuiz();
    nextQuestion();  // bVolver is bound to "menuQuiz" by the row's back target
}

void QuizRound::freshTempQuiz() {
    if (tempQuiz_) {
        // Nothing of the old countdown may fire any more, not even the end signal that may
        // follow the tick now running.
        tempQuiz_->stop();
        tempQuiz_->onTick.clear();
        tempQuiz_->onEnd.clear();
    }
    retiredTempQuiz_ = std::move(tempQuiz_);
    tempQuiz_ = std::make_unique<Timer>(shell_.scheduler(), kCronoPeriod, kCronoStart);
}

void QuizRound::showFans(Clip& root) {
    setText(root, "tFans", decimalText(shell_.profile().fans));
}

void QuizRound::showCountdown(Clip& root, bool shown) {
    setVisible(root, "tCrono", shown);
    setVisible(root, "tTiempo", shown);
}

void QuizRound::nextQuestion() {
    Clip* root = roundScreen();
    if (root == nullptr) return;
    // 1. Plain highlights, every answer and every button shown.
    for (int k = 1; k <= 4; ++k) {
        if (auto* sombra = root->findAs<Clip>(numbered("sombra", k))) {
            sombra->visible = true;
            sombra->gotoAndStop(1);
        }
        setVisible(*root, numbered("resp", k), true);
        setVisible(*root, numbered("bBut", k), true);
    }
    // 2. The counters.
    ++numPreguntas_;
    showCountdown(*root, true);
    showFans(*root);
    setText(*root, "tCuantasPreguntas", std::to_string(numPreguntas_) + "/20");
    // 3. The countdown shows 20.
    --crono_;
    setText(*root, "tCrono", std::to_string(crono_));
    // 4. The countdown runs.
    tempQuiz_->onTick.bind("nextCrono", [this] { nextCrono(); });
    tempQuiz_->onEnd.bind("alTerminarCrono", [this] { alTerminarCrono(); });
    tempQuiz_->start();
    // 5. The question: every draw stands alone, so a question may come again in a round.
    n_ = kQuizRecordLines * static_cast<long long>(std::floor(shell_.random().uniform() * cant_));
    setText(*root, "pregunta", quizLine(wordList_, n_));
    // 6. The right answer's place, and the wrong ones around it.
    botOK_ = std::clamp(static_cast<int>(std::floor(shell_.random().uniform() * 4)), 0, 3);
    const std::string& right = quizLine(wordList_, n_ + 1);
    const std::string& wrong1 = quizLine(wordList_, n_ + 2);
    const std::string& wrong2 = quizLine(wordList_, n_ + 3);
    const std::string& wrong3 = quizLine(wordList_, n_ + 4);
    // Row botOK: resp1..resp4.
    const std::string* table[4][4] = {{&right, &wrong1, &wrong2, &wrong3},
                                      {&wrong1, &right, &wrong2, &wrong3},
                                      {&wrong2, &wrong1, &right, &wrong3},
                                      {&wrong3, &wrong2, &wrong1, &right}};
    for (int k = 1; k <= 4; ++k) {
        setText(*root, numbered("resp", k), *table[botOK_][k - 1]);
        if (auto* panel = root->findAs<Clip>(numbered("bBut", k))) {
            setAnswerState(*panel, k - 1 == botOK_ ? AnswerState::Right : AnswerState::Wrong);
        }
    }
}

void QuizRound::nextCrono() {
    --crono_;
    if (Clip* root = roundScreen()) {
        setText(*root, "tCrono", std::to_string(crono_));
    } else {
        endCountdown();  // the round's screen is gone: nothing more to count
    }
}

void QuizRound::alTerminarCrono() {
    noSuccessModo1(0);
}

void QuizRound::endCountdown() {
    tempQuiz_->onTick.unbind("nextCrono");
    tempQuiz_->stop();
    crono_ = kCronoStart;
    freshTempQuiz();
}

void QuizRound::successModo1(int k) {
    Clip* root = roundScreen();
    if (root == nullptr) return;
    for (int i = 1; i <= 4; ++i) {
        if (i == k) {
            if (auto* sombra = root->findAs<Clip>(numbered("sombra", i))) sombra->gotoAndStop("OK");
        } else {
            setVisible(*root, numbered("sombra", i), false);
            setVisible(*root, numbered("resp", i), false);
        }
        setVisible(*root, numbered("bBut", i), false);
    }
    showCountdown(*root, false);
    // Straight into the profile: a guest's record is written once, at the end of the round.
    shell_.profile().fans += 2;
    showFans(*root);  // the counter keeps up, so the round ends on the total its text states
    endCountdown();
    pause();
}

void QuizRound::noSuccessModo1(int k) {
    Clip* root = roundScreen();
    if (root == nullptr) {
        endCountdown();
        return;
    }
    // The tapped answer stays marked wrong and the right one is shown beside it, marked right
    // (after a time-out, the right one alone); the others go.
    const int right = botOK_ + 1;
    for (int i = 1; i <= 4; ++i) {
        auto* s = root->findAs<Clip>(numbered("sombra", i));
        if (i == right) {
            if (s != nullptr) s->gotoAndStop("OK");
        } else if (i == k) {
            if (s != nullptr) s->gotoAndStop("KO");
        } else {
            setVisible(*root, numbered("sombra", i), false);
            setVisible(*root, numbered("resp", i), false);
        }
    }
    // The buttons go: the question is over, and a late tap would be judged after the time ran
    // out.
    for (int i = 1; i <= 4; ++i) setVisible(*root, numbered("bBut", i), false);
    showCountdown(*root, false);
    endCountdown();
    pause();
}

void QuizRound::pause() {
    Timer* tiempo = shell_.tiempo();
    if (tiempo == nullptr) return;
    tiempo->onTick.bind("ejecutarClasico", [this] { ejecutarClasico(); });
    // The shared timer may still run from the splash screens: starting it then keeps its phase,
    // so the first pause of a run ends at its next tick.
    tiempo->start();
}

void QuizRound::ejecutarClasico() {
    if (Timer* tiempo = shell_.tiempo()) {
        tiempo->stop();
        tiempo->onTick.unbind("ejecutarClasico");
    }
    if (numPreguntas_ < preguntasTotales_) {
        nextQuestion();
    } else {
        finPartida();
    }
}

void QuizRound::finPartida() {
    Clip* root = roundScreen();
    if (root == nullptr) return;
    for (int k = 1; k <= 4; ++k) {
        setVisible(*root, numbered("sombra", k), false);
        setVisible(*root, numbered("resp", k), false);
        setVisible(*root, numbered("bBut", k), false);
    }
    PlayerProfile& profile = shell_.profile();
    const std::string total = decimalText(profile.fans);
    const std::string& idioma = shell_.getIdioma();
    if (idioma == "ES") setText(*root, "pregunta", "Enhorabuena! Ahora tienes " + total + " fans!");
    if (idioma == "EN") setText(*root, "pregunta", "Congrats! Now you have " + total + " fans!");
    if (profile.isGuest()) {
        profile.guardarDatosGuest("fans");
        setVisible(*root, "bVolver", true);
    } else {
        // The back button comes with the server's "Ok" (onQuizSaved).
        shell_.server().uploadQuiz(profile.getUser(), profile.fans, [this](const form::Values& v) {
            shell_.replies().dataOnSaveQuiz(v);
        });
    }
}

}  // namespace gira
