#include "quiz/QuizBank.h"

#include "protocol/FormCodec.h"

namespace gira {

std::string_view quizFileName(std::string_view idioma) {
    if (idioma == "ES") return "QuizESP.txt";
    if (idioma == "EN") return "QuizENG.txt";
    return {};
}

std::size_t quizLineCount(const std::vector<std::string>& wordList) {
    // The piece after a final line feed (or the whole of an empty text) is no line of its own.
    if (wordList.empty()) return 0;
    return wordList.back().empty() ? wordList.size() - 1 : wordList.size();
}

std::string quizFileProblem(std::string_view text, const std::vector<std::string>& wordList) {
    if (!form::isUtf8(text)) return "is not UTF-8 text";
    constexpr std::size_t kLines = kQuizCant * kQuizRecordLines;
    if (const std::size_t lines = quizLineCount(wordList); lines < kLines) {
        return "has only " + std::to_string(lines) + " of the " + std::to_string(kLines) +
               " lines of its " + std::to_string(kQuizCant) + " questions";
    }
    return {};
}

std::vector<std::string> cutQuizText(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        if (lf == std::string_view::npos) {
            pieces.emplace_back(text.substr(from));
            return pieces;
        }
        pieces.emplace_back(text.substr(from, lf - from));
        from = lf + 1;
    }
}

const std::string& quizLine(const std::vector<std::string>& wordList, long long i) {
    static const std::string empty;
    if (i < 0 || i >= static_cast<long long>(wordList.size())) return empty;
    return wordList[static_cast<std::size_t>(i)];
}

}  // namespace gira
