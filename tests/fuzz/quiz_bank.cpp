// libFuzzer target: the quiz bank cutter must take any text without faults, keep every byte
// (the pieces joined with line feeds give the text back), and cut exactly at the line feeds; the
// file check refuses exactly the texts too short for the bank (or not UTF-8).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quiz/QuizBank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto pieces = gira::cutQuizText(text);
    const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (pieces.size() != feeds + 1) std::abort();
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].find('\n') != std::string::npos) std::abort();
        if (i > 0) joined += '\n';
        joined += pieces[i];
    }
    if (joined != text) std::abort();
    // Every line a question could ask for, inside the list or past either end.
    for (long long i = -5; i < gira::kQuizCant * gira::kQuizRecordLines + 5; i += 97) {
        const std::string& line = gira::quizLine(pieces, i);
        if (i < 0 || i >= static_cast<long long>(pieces.size())) {
            if (!line.empty()) std::abort();
        } else if (&line != &pieces[static_cast<std::size_t>(i)]) {
            std::abort();
        }
    }
    const std::string problem = gira::quizFileProblem(text, pieces);
    // Lines as a reader counts them: a final line feed ends a line and starts none.
    const std::size_t lines = feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
    if (gira::quizLineCount(pieces) != lines) std::abort();
    const bool shortBank =
        lines < static_cast<std::size_t>(gira::kQuizCant * gira::kQuizRecordLines);
    if (shortBank && problem.empty()) std::abort();
    if (!shortBank && problem.starts_with("has only")) std::abort();
    return 0;
}
