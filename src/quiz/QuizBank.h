// The quiz question file: its text cut at every line feed into `wordList`, read as records of
// five lines (question, right answer, three wrong answers).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gira {

// Pieces of a full question file: 188 records of five lines, each ending in a line feed, and
// the empty piece after the last one.
inline constexpr int kQuizPieces = 941;
// Questions in the bank. Fixed, never taken from the file.
inline constexpr int kQuizCant = (kQuizPieces - 1) / 5;
inline constexpr int kQuizRecordLines = 5;

// The file's names by language ("" for any other language: nothing is read).
std::string_view quizFileName(std::string_view idioma);

// Cuts at every U+000A. Nothing is trimmed and nothing skipped: an empty line is a piece, a
// carriage return before the line feed stays in its line, and a text ending in a line feed
// gives an empty last piece. The empty text is one empty piece.
std::vector<std::string> cutQuizText(std::string_view text);

// Lines as a reader counts them: a final line feed ends the last line and starts no other, so
// "a\n" and "a" are one line each and the empty text none.
std::size_t quizLineCount(const std::vector<std::string>& wordList);

// Why a file's text cannot make the bank ("" when it can): it must be UTF-8 and hold at least
// the 940 lines of its 188 records, or the round would ask blank questions that still pay fans.
std::string quizFileProblem(std::string_view text, const std::vector<std::string>& wordList);

// Line i of the list, or the empty text past either end.
const std::string& quizLine(const std::vector<std::string>& wordList, long long i);

}  // namespace gira
