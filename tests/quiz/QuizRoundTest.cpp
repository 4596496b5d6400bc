#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <tuple>

#include "protocol/FormCodec.h"
#include "quiz/QuizBank.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

// A bank whose texts name their place: question q reads "Q<q>", its right answer "R<q>" and its
// wrong answers "A<q>", "B<q>", "C<q>" (wrong 1 to 3).
std::string syntheticBank(const std::string& eol = "\n", int records = kQuizCant) {
    std::string text;
    for (int q = 0; q < records; ++q) {
        const std::string s = std::to_string(q);
        for (const char* p : {"Q", "R", "A", "B", "C"}) text += p + s + eol;
    }
    return text;
}

// The first `n` lines of a text, each with its line feed.
std::string firstLines(const std::string& text, int n) {
    std::size_t end = 0;
    for (int i = 0; i < n; ++i) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// The two draws of one question: the record, then the right answer's place.
std::array<double, 2> draws(int question, int botOK) {
    return {(question + 0.5) / kQuizCant, (botOK + 0.5) / 4};
}

// A shell with the synthetic bank in both languages, and the steps of a round.
struct Quiz {
    ShellFixture f;

    Quiz() {
        f.assets.overrides["QuizESP.txt"] = syntheticBank();
        f.assets.overrides["QuizENG.txt"] = syntheticBank();
    }
    // Every question of the round drawn from (question, botOK) pairs, repeated as needed.
    void drawAlways(int question, int botOK) {
        const auto d = draws(question, botOK);
        f.random.values = {d[0], d[1]};
        f.random.next = 0;
    }
    void guestOnMenu(const std::string& idioma = "ES") {
        f.startAsGuest("Ana", idioma);
        ASSERT_EQ(f.run("tap bQuiz"), 0);  // "menu2" -> "menuQuiz"
        ASSERT_EQ(f.screen(), "menuQuiz");
    }
    void accountOnMenu(double fans) {
        f.startToMenu1("ES");
        f.shell.profile().putUser("cuenta");
        f.shell.profile().fans = fans;
        f.shell.gotoScreen(screen::kMenuQuiz);
    }
    // From the quiz menu: the file is read, and one second later the round opens.
    void open() {
        ASSERT_EQ(f.run("tap bQuiz"), 0);
        ASSERT_EQ(f.screen(), "menuQuiz");
        f.waitMs(999);
        ASSERT_EQ(f.screen(), "menuQuiz");
        f.waitMs(1);
        ASSERT_EQ(f.screen(), "quiz");
    }
    bool tap(const std::string& path) { return f.shell.tap(path); }
    Clip& clip(const std::string& path) { return *f.shell.screen().findAs<Clip>(path); }
    int question() { return f.rooms.quiz().numPreguntas(); }
    // Waits in 10 ms steps until the next question is shown; the time it took.
    long waitForNextQuestion() {
        const int before = question();
        for (long ms = 10; ms <= 4000; ms += 10) {
            f.waitMs(10);
            if (question() != before) return ms;
        }
        return -1;
    }
    std::array<std::string, 4> answers() {
        return {f.text("resp1"), f.text("resp2"), f.text("resp3"), f.text("resp4")};
    }
};

struct QuizTest : ::testing::Test, Quiz {};

TEST_F(QuizTest, QuestionOpensAtTwentyCountsDownToZeroAndTimesOutAtTwentyOne) {
    guestOnMenu();
    drawAlways(7, 2);
    open();
    EXPECT_EQ(f.text("pregunta"), "Q7");
    EXPECT_EQ(f.text("tCuantasPreguntas"), "1/20");
    for (int s = 0; s <= 20; ++s) {
        ASSERT_TRUE(f.shown("tCrono")) << s;
        EXPECT_EQ(f.text("tCrono"), std::to_string(20 - s)) << "after " << s << " s";
        f.waitMs(1000);
    }
    // The 21st tick: time-out, the countdown hidden before -1 could be drawn, and its heading
    // with it (no heading over an empty place).
    EXPECT_FALSE(f.shown("tCrono"));
    EXPECT_FALSE(f.shown("tTiempo"));
    EXPECT_EQ(f.shell.profile().fans, 0);
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        // Only the right answer (place 3) stays, marked right, within the pause.
        EXPECT_EQ(f.shown("resp" + n), k == 3) << k;
        EXPECT_EQ(f.shown("sombra" + n), k == 3) << k;
        // A time-out ends the question: no late answer is judged.
        EXPECT_FALSE(f.shown("bBut" + n)) << k;
    }
    EXPECT_EQ(clip("sombra3").currentLabel(), "OK");
    EXPECT_EQ(f.text("resp3"), "R7");
    EXPECT_EQ(f.text("pregunta"), "Q7");
    EXPECT_FALSE(f.rooms.quiz().tempQuiz()->running());
    // The round goes on: the next question counts from 20 again.
    ASSERT_GT(waitForNextQuestion(), 0);
    EXPECT_EQ(f.text("tCuantasPreguntas"), "2/20");
    EXPECT_EQ(f.text("tCrono"), "20");
    EXPECT_TRUE(f.shown("tCrono"));
    EXPECT_TRUE(f.shown("tTiempo"));
}

struct Placement {
    int botOK;
    std::array<const char*, 4> resp;  // resp1..resp4 for question 3
};

class RightAnswerPlace : public QuizTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(RightAnswerPlace, AnswersFollowTheTableAndOnlyTheRightPlaceIsRight) {
    const Placement p = GetParam();
    guestOnMenu();
    drawAlways(3, p.botOK);
    open();
    EXPECT_EQ(answers(), (std::array<std::string, 4>{p.resp[0], p.resp[1], p.resp[2], p.resp[3]}));
    const int k = p.botOK + 1;
    for (int i = 1; i <= 4; ++i) {
        const std::string b = "bBut" + std::to_string(i);
        EXPECT_EQ(f.shown(b + ".bOK"), i == k) << i;
        EXPECT_EQ(f.shown(b + ".bKO"), i != k) << i;
    }
    ASSERT_TRUE(tap("bBut" + std::to_string(k) + ".bOK"));
    EXPECT_EQ(f.shell.profile().fans, 2);
    EXPECT_EQ(clip("sombra" + std::to_string(k)).currentLabel(), "OK");
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(f.shown("sombra" + n), i == k) << i;
        EXPECT_EQ(f.shown("resp" + n), i == k) << i;
        EXPECT_FALSE(f.shown("bBut" + n)) << i;
    }
    EXPECT_EQ(f.text("resp" + std::to_string(k)), "R3");
    EXPECT_FALSE(f.shown("tCrono"));
    EXPECT_FALSE(f.shown("tTiempo"));
    // The stopped countdown never times out into a second judgement.
    f.waitMs(25000);
    EXPECT_EQ(f.shell.profile().fans, 2);
}

INSTANTIATE_TEST_SUITE_P(Places, RightAnswerPlace,
                         ::testing::Values(Placement{0, {"R3", "A3", "B3", "C3"}},
                                           Placement{1, {"A3", "R3", "B3", "C3"}},
                                           Placement{2, {"B3", "A3", "R3", "C3"}},
                                           Placement{3, {"C3", "B3", "A3", "R3"}}),
                         [](const auto& info) {
                             return "botOK" + std::to_string(info.param.botOK);
                         });

struct WrongTap {
    int botOK;
    int tapped;  // 1..4, never the right place
};

class WrongAnswer : public QuizTest, public ::testing::WithParamInterface<WrongTap> {};

TEST_P(WrongAnswer, MarksTheTappedAnswerAndShowsTheRightOne) {
    const WrongTap w = GetParam();
    guestOnMenu();
    drawAlways(0, w.botOK);
    open();
    ASSERT_TRUE(tap("bBut" + std::to_string(w.tapped) + ".bKO"));
    EXPECT_EQ(f.shell.profile().fans, 0);
    EXPECT_EQ(clip("sombra" + std::to_string(w.tapped)).currentLabel(), "KO");
    const int right = w.botOK + 1;
    EXPECT_EQ(clip("sombra" + std::to_string(right)).currentLabel(), "OK");
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(f.shown("resp" + n), i == w.tapped || i == right) << i;
        EXPECT_EQ(f.shown("sombra" + n), i == w.tapped || i == right) << i;
        EXPECT_FALSE(f.shown("bBut" + n)) << i;
    }
    EXPECT_NE(f.text("resp" + std::to_string(w.tapped)), "R0");
    EXPECT_EQ(f.text("resp" + std::to_string(right)), "R0");
    EXPECT_FALSE(f.shown("tCrono"));
    EXPECT_FALSE(f.shown("tTiempo"));
}

INSTANTIATE_TEST_SUITE_P(Places, WrongAnswer,
                         ::testing::Values(WrongTap{0, 4}, WrongTap{1, 1}, WrongTap{2, 4},
                                           WrongTap{3, 2}, WrongTap{3, 1}),
                         [](const auto& info) {
                             return "right" + std::to_string(info.param.botOK + 1) + "tapped" +
                                    std::to_string(info.param.tapped);
                         });

TEST_F(QuizTest, TwentyRightAnswersAddFortyFansAndTheGuestRecordGetsThemAtTheEnd) {
    guestOnMenu();
    const double recordBefore = f.record.get("fans")->number();
    drawAlways(11, 1);
    open();
    for (int q = 1; q <= 20; ++q) {
        ASSERT_EQ(f.text("tCuantasPreguntas"), std::to_string(q) + "/20");
        EXPECT_EQ(f.text("tFans"), std::to_string(2 * (q - 1))) << q;
        ASSERT_TRUE(tap("bBut2.bOK")) << q;
        EXPECT_EQ(f.text("tFans"), std::to_string(2 * q)) << q;  // the counter keeps up
        // Nothing reaches the record during the round.
        EXPECT_EQ(f.record.get("fans")->number(), recordBefore);
        if (q < 20) {
            ASSERT_GT(waitForNextQuestion(), 0) << q;
        }
    }
    EXPECT_EQ(f.shell.profile().fans, 40);
    EXPECT_FALSE(f.shown("bVolver"));
    // The end comes one pause after the 20th answer.
    f.waitMs(2990);
    EXPECT_EQ(f.text("pregunta"), "Q11");
    f.waitMs(10);
    EXPECT_EQ(f.text("pregunta"), "Enhorabuena! Ahora tienes 40 fans!");
    EXPECT_EQ(f.text("tCuantasPreguntas"), "20/20");
    EXPECT_EQ(f.text("tFans"), "40");  // the total the closing text states
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        EXPECT_FALSE(f.shown("sombra" + n) || f.shown("resp" + n) || f.shown("bBut" + n)) << k;
    }
    EXPECT_EQ(*f.record.get("fans"), Value(40.0));
    EXPECT_TRUE(f.scriptedHttp.requests.empty());
    EXPECT_TRUE(f.shown("bVolver"));
    EXPECT_FALSE(f.shell.tiempo()->running());
    EXPECT_FALSE(f.rooms.quiz().tempQuiz()->running());
    // Back on the main menu the guest's figures come from the record.
    ASSERT_EQ(f.run("tap bVolver"), 0);
    ASSERT_EQ(f.screen(), "menuQuiz");
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.text("tFans"), "40");
}

TEST(QuizPauses, FirstPauseEndsOnTheSharedTimersTickLaterOnesLastThreeSeconds) {
    // The same start, answered after different delays: the first pause ends on the same tick of
    // `tiempo`, whatever the delay; the second always lasts the full period.
    long firstTick = -1;
    for (int delay : {0, 700, 1500, 2300}) {
        Quiz t;
        t.guestOnMenu();
        t.drawAlways(5, 0);
        t.open();
        t.f.waitMs(delay);
        ASSERT_TRUE(t.tap("bBut1.bOK"));
        const long first = t.waitForNextQuestion();
        ASSERT_GT(first, 0);
        EXPECT_LE(first, 3000) << delay;
        const long tick = (delay + first) % 3000;
        if (firstTick < 0) firstTick = tick;
        EXPECT_EQ(tick, firstTick) << "delay " << delay;
        t.f.waitMs(400);
        ASSERT_TRUE(t.tap("bBut1.bOK"));
        EXPECT_EQ(t.waitForNextQuestion(), 3000) << delay;
    }
}

TEST_F(QuizTest, CarriageReturnsStayInTheLinesAndDoNotChangeTheJudgement) {
    f.assets.overrides["QuizESP.txt"] = syntheticBank("\r\n");
    guestOnMenu();
    drawAlways(187, 3);  // the last record of the bank
    open();
    EXPECT_EQ(f.text("pregunta"), "Q187\r");
    EXPECT_EQ(answers(), (std::array<std::string, 4>{"C187\r", "B187\r", "A187\r", "R187\r"}));
    ASSERT_TRUE(tap("bBut4.bOK"));
    EXPECT_EQ(f.shell.profile().fans, 2);
}

struct DamagedFile {
    const char* name;
    std::string text;
    const char* logged;
};

void PrintTo(const DamagedFile& c, std::ostream* os) {
    *os << c.name;
}

class DamagedQuizFile : public QuizTest,
                        public ::testing::WithParamInterface<std::tuple<DamagedFile, const char*>> {
};

// A question file that cannot make the bank would start a round of blank questions that still
// pay fans: like an unreadable one it changes nothing, and the log says why.
TEST_P(DamagedQuizFile, DoesNotStartARoundAndIsLogged) {
    const auto& [file, idioma] = GetParam();
    const std::string name(quizFileName(idioma));
    f.assets.overrides[name] = file.text;
    guestOnMenu(idioma);
    ASSERT_EQ(f.run("tap bQuiz"), 0);
    f.waitMs(3000);
    EXPECT_EQ(f.screen(), "menuQuiz");
    EXPECT_FALSE(f.rooms.quiz().timerCargaTXT()->running());
    const std::string logged = "quiz: " + name + " " + file.logged;
    EXPECT_TRUE(std::any_of(f.log.lines().begin(), f.log.lines().end(), [&](const std::string& l) {
        return l.starts_with(logged);
    })) << (f.log.lines().empty() ? "" : f.log.lines().back());
    f.assets.overrides[name] = syntheticBank();
    drawAlways(1, 1);
    open();
    EXPECT_EQ(f.text("pregunta"), "Q1");
}

// The last line of the last record lost: with or without a line feed after what is left.
std::string lastLineMissing(bool endsInFeed) {
    std::string text = firstLines(syntheticBank(), kQuizCant * kQuizRecordLines - 1);
    if (!endsInFeed) text.pop_back();
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedQuizFile,
    ::testing::Combine(
        ::testing::Values(
            DamagedFile{"empty", "", "has only 0 of the 940 lines of its 188 questions"},
            DamagedFile{"two_records", syntheticBank("\n", 2), "has only 10 of the 940 lines"},
            DamagedFile{"two_lines_short", firstLines(syntheticBank(), 938),
                        "has only 938 of the 940 lines"},
            DamagedFile{"last_line_missing", lastLineMissing(true),
                        "has only 939 of the 940 lines"},
            DamagedFile{"last_line_missing_no_feed", lastLineMissing(false),
                        "has only 939 of the 940 lines"},
            DamagedFile{"carriage_returns_only", syntheticBank("\r"), "has only 1 of"},
            DamagedFile{"latin1", "Qu\xe9 cantante\n" + syntheticBank(), "is not UTF-8 text"},
            DamagedFile{"utf16", std::string("\xff\xfeQ\0\n\0", 6) + syntheticBank(),
                        "is not UTF-8 text"}),
        ::testing::Values("ES", "EN")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

TEST_F(QuizTest, AFullBankWithoutItsLastLineFeedStillStarts) {
    std::string text = syntheticBank();
    text.pop_back();
    f.assets.overrides["QuizESP.txt"] = text;
    guestOnMenu();
    drawAlways(kQuizCant - 1, 0);
    open();
    EXPECT_EQ(f.text("pregunta"), "Q187");
    EXPECT_EQ(answers()[3], "C187");  // the last line, ended by the end of the file
}

struct SaveReply {
    const char* body;
    bool backShown;
    const char* logLine;
};

class AccountEnd : public QuizTest, public ::testing::WithParamInterface<SaveReply> {};

TEST_P(AccountEnd, ReportsTheNewTotalAndShowsBackOnlyOnOk) {
    accountOnMenu(340);
    drawAlways(42, 2);
    open();
    for (int q = 1; q <= 20; ++q) {
        ASSERT_TRUE(tap(q <= 12 ? "bBut3.bOK" : "bBut1.bKO")) << q;
        f.waitMs(3000);
    }
    ASSERT_EQ(f.text("pregunta"), "Enhorabuena! Ahora tienes 364 fans!");
    ASSERT_EQ(f.scriptedHttp.requests.size(), 1u);
    EXPECT_NE(f.scriptedHttp.requests[0].url.find("saveQuiz.php"), std::string::npos);
    const auto sent = form::decode(f.scriptedHttp.requests[0].body);
    EXPECT_EQ(sent.at("username"), "cuenta");
    EXPECT_EQ(sent.at("fans"), "364");
    EXPECT_FALSE(f.shown("bVolver"));
    EXPECT_FALSE(f.record.get("fans").has_value() && f.record.get("fans")->number() == 364);
    f.scriptedHttp.answer(0, GetParam().body);
    f.run("net");
    EXPECT_EQ(f.shown("bVolver"), GetParam().backShown);
    EXPECT_TRUE(f.log.contains(GetParam().logLine));
}

INSTANTIATE_TEST_SUITE_P(Replies, AccountEnd,
                         ::testing::Values(SaveReply{"writing=Ok", true, "writing quiz ok"},
                                           SaveReply{"writing=OK", false, "no quiz"},
                                           SaveReply{"writing=Error", false, "no quiz"},
                                           SaveReply{"other=1", false, "no quiz"}),
                         [](const auto& info) { return "reply" + std::to_string(info.index); });

TEST_F(QuizTest, UnreadableFileChangesNothingAndTheButtonWorksAgain) {
    f.assets.overrides.erase("QuizESP.txt");  // the test assets serve no quiz file by themselves
    guestOnMenu();
    ASSERT_EQ(f.run("tap bQuiz"), 0);
    f.waitMs(3000);
    EXPECT_EQ(f.screen(), "menuQuiz");
    EXPECT_TRUE(f.rooms.quiz().wordList().empty());
    EXPECT_FALSE(f.rooms.quiz().timerCargaTXT()->running());
    f.assets.overrides["QuizESP.txt"] = syntheticBank();
    drawAlways(1, 1);
    open();
    EXPECT_EQ(f.text("pregunta"), "Q1");
}

TEST(QuizStart, LeavingTheMenuDuringTheWaitCancelsTheStart) {
    for (const char* leave : {"bInfo", "bVolver"}) {
        Quiz t;
        t.guestOnMenu();
        ASSERT_EQ(t.f.run("tap bQuiz"), 0);
        t.f.waitMs(500);
        ASSERT_EQ(t.f.run(std::string("tap ") + leave), 0);
        const std::string left = t.f.screen();
        t.f.waitMs(2000);
        EXPECT_EQ(t.f.screen(), left) << leave;
        // Coming back, the menu starts a round as before.
        t.f.shell.gotoScreen(screen::kMenuQuiz);
        t.open();
    }
}

TEST_F(QuizTest, SecondRoundStartsAfreshInEnglish) {
    guestOnMenu("EN");
    drawAlways(9, 0);
    open();
    EXPECT_EQ(f.text("tTiempo"), "Time");
    EXPECT_EQ(f.text("tPreguntas"), "Questions");
    for (int q = 1; q <= 20; ++q) {
        ASSERT_TRUE(tap("bBut1.bOK"));
        f.waitMs(3000);
    }
    EXPECT_EQ(f.text("pregunta"), "Congrats! Now you have 40 fans!");
    ASSERT_EQ(f.run("tap bVolver"), 0);
    open();
    EXPECT_EQ(f.text("tCuantasPreguntas"), "1/20");
    EXPECT_EQ(f.text("tCrono"), "20");
    EXPECT_EQ(f.text("tFans"), "40");
    EXPECT_FALSE(f.shown("bVolver"));
    ASSERT_TRUE(tap("bBut1.bOK"));
    EXPECT_EQ(f.shell.profile().fans, 42);
}

}  // namespace
}  // namespace gira
