#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "quiz/QuizBank.h"

namespace gira {
namespace {

using Lines = std::vector<std::string>;

struct CutCase {
    const char* name;
    std::string text;
    Lines pieces;
    std::size_t lines;  // as a reader counts them
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, CutsAtEveryLineFeedAndKeepsEverythingElse) {
    EXPECT_EQ(cutQuizText(GetParam().text), GetParam().pieces);
}

TEST_P(CutTest, ALastLineFeedEndsALineAndStartsNone) {
    EXPECT_EQ(quizLineCount(cutQuizText(GetParam().text)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CutTest,
    ::testing::Values(CutCase{"empty", "", {""}, 0}, CutCase{"noFeed", "abc", {"abc"}, 1},
                      CutCase{"trailingFeed", "a\n", {"a", ""}, 1},
                      CutCase{"emptyLinesAreLines", "\n\n", {"", "", ""}, 2},
                      CutCase{"carriageReturnStays", "a\r\nb\r\n", {"a\r", "b\r", ""}, 2},
                      CutCase{"loneCarriageReturnIsNoCut", "a\rb", {"a\rb"}, 1},
                      CutCase{"spacesNotTrimmed", " a \n\tb", {" a ", "\tb"}, 2},
                      CutCase{"utf8Untouched", "¿Qué?\nÉdith", {"¿Qué?", "Édith"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuizBank, BankSizeIsFixedAndFileNamesFollowTheLanguage) {
    EXPECT_EQ(kQuizCant, 188);
    EXPECT_EQ(quizFileName("ES"), "QuizESP.txt");
    EXPECT_EQ(quizFileName("EN"), "QuizENG.txt");
    EXPECT_EQ(quizFileName(""), "");
    EXPECT_EQ(quizFileName("es"), "");
}

TEST(QuizBank, LinesPastEitherEndAreEmpty) {
    const Lines lines{"a", "b"};
    EXPECT_EQ(quizLine(lines, 1), "b");
    EXPECT_EQ(quizLine(lines, 2), "");
    EXPECT_EQ(quizLine(lines, -1), "");
    EXPECT_EQ(quizLine({}, 0), "");
}

// The files that ship with the game.
class ShippedFile : public ::testing::TestWithParam<const char*> {
  protected:
    Lines lines() {
        std::ifstream in(std::string(GIRA_SOURCE_ASSETS) + "/" + GetParam(), std::ios::binary);
        EXPECT_TRUE(in) << GetParam();
        std::ostringstream text;
        text << in.rdbuf();
        return cutQuizText(text.str());
    }
};

TEST_P(ShippedFile, HoldsExactlyTheBankInWellFormedRecords) {
    const Lines l = lines();
    ASSERT_EQ(l.size(), 941u);  // 188 records of five lines, every line ended by a line feed
    EXPECT_EQ(l.back(), "");
    std::set<std::string> questions;
    for (int q = 0; q < kQuizCant; ++q) {
        const auto at = static_cast<std::size_t>(q * kQuizRecordLines);
        const std::string& question = l[at];
        EXPECT_FALSE(question.empty()) << "question " << q;
        EXPECT_EQ(question.find('\r'), std::string::npos) << "question " << q;
        EXPECT_TRUE(questions.insert(question).second) << "repeated: " << question;
        std::set<std::string> answers;
        for (std::size_t a = 1; a <= 4; ++a) {
            EXPECT_FALSE(l[at + a].empty()) << question;
            EXPECT_TRUE(answers.insert(l[at + a]).second) << question << ": " << l[at + a];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShippedFile,
                         ::testing::Values("QuizESP.txt", "QuizENG.txt"),
                         [](const auto& info) { return std::string(info.param).substr(0, 7); });

}  // namespace
}  // namespace gira
