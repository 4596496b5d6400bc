// The music quiz's screens and their state: the quiz menu that reads the question file, the
// one-second wait, and the twenty-question round with its countdown, answers, pauses on the
// shell's shared timer `tiempo`, and the closing text that stores or reports the fans.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Timer.h"

namespace gira {

class Clip;
class ScreenContext;

class QuizRound {
  public:
    // Registers the set-ups of "menuQuiz" and "quiz" and the quiz report's hook with the shell,
    // which must outlive this object.
    explicit QuizRound(ScreenContext& shell);
    QuizRound(const QuizRound&) = delete;
    QuizRound& operator=(const QuizRound&) = delete;

    static constexpr int kPreguntasTotales = 20;
    static constexpr int kCronoStart = 21;  // shows 20 first; the 21st tick times out

    // The shell's quiz operations.
    void gotoQuiz();
    void txtLoaded(std::vector<std::string> wordList);
    void empezar();
    void nextQuestion();
    void nextCrono();
    void alTerminarCrono();
    void successModo1(int k);
    void noSuccessModo1(int k);
    void ejecutarClasico();
    void finPartida();

    // The state, for the scripts' dumps and the tests.
    const std::vector<std::string>& wordList() const { return wordList_; }
    int numPreguntas() const { return numPreguntas_; }
    const Timer* tempQuiz() const { return tempQuiz_.get(); }
    const Timer* timerCargaTXT() const { return timerCargaTXT_.get(); }

  private:
    void setUpMenu(Clip& root);
    void setUpQuiz(Clip& root);
    // The "quiz" screen of this round, or null once another screen has replaced it.
    Clip* roundScreen() const;
    // Ends the question: the countdown stops and a fresh one waits, not started.
    void endCountdown();
    void freshTempQuiz();
    void pause();
    void showFans(Clip& root);
    // The countdown and its heading, shown or hidden together.
    static void showCountdown(Clip& root, bool shown);

    ScreenContext& shell_;
    std::vector<std::string> wordList_;
    int cant_ = 0;
    std::unique_ptr<Timer> timerCargaTXT_;
    int numPreguntas_ = 0;
    int preguntasTotales_ = kPreguntasTotales;
    int crono_ = kCronoStart;
    std::unique_ptr<Timer> tempQuiz_;
    // The countdown replaced during the current event: the time-out replaces the timer whose
    // end signal is running, so the old one lives on until the next replacement.
    std::unique_ptr<Timer> retiredTempQuiz_;
    long long n_ = 0;
    int botOK_ = 0;
    std::uint64_t menuGeneration_ = 0;   // the quiz menu entry that may open the round
    std::uint64_t roundGeneration_ = 0;  // the "quiz" entry of the round
};

// Makes the quiz's state and registers its screens with the shell.
std::unique_ptr<QuizRound> installQuiz(ScreenContext& shell);

}  // namespace gira
