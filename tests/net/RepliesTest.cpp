// What each reply does, with the reply bodies coming from a real server: exact status words,
// missing names, the profile load, the registration words, the ranking rows.
#include <gtest/gtest.h>

#include <cmath>

#include "NetFixture.h"
#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "platform/Flags.h"

namespace gira::test {
namespace {

// Most tests here take one scripted body the whole way: from the local server through the curl
// transport and the client's decoding into a handler of `replies`, whose effect then shows in a
// hook, the log or the profile. Hooks must be set before `answer` is called, because the reply is
// handled inside it; the checks on what was collected come after it returns. Each test gets a
// fresh fixture, so the log and the profile hold nothing from the case before. The `replyNumber`
// cases stand apart and call the parser directly, with no server.
class Replies : public NetFixture {
  protected:
    // Sends one request whose server answers `body`, and runs the events its reply makes.
    void answer(const char* path, const std::string& body,
                const std::function<void(GameServerClient::ReplyHandler)>& send,
                const std::function<void(const form::Values&)>& handler) {
        // The script has to be in place before `send`, as the request may reach the server as soon
        // as the network is pumped.
        server.script(path, {200, body});
        bool handled = false;
        // `send` gets this wrapper instead of the handler itself, so the test knows when the reply
        // has come. The flag is set after the handler returns, so its effects are complete by the
        // time the wait below ends.
        send([&](const form::Values& v) {
            handler(v);
            handled = true;
        });
        // Nothing arrives unless the transport and the scheduler are driven, which `pumpUntil`
        // does for up to 5 seconds. A failed assertion here leaves this helper but not the calling
        // test, whose own checks still run.
        ASSERT_TRUE(pumpUntil([&] { return handled; }));
    }
};

// --- validation -------------------------------------------------------------------------------

struct LoginCase {
    const char* body;
    bool accepted;
};

// GoogleTest finds this overload by the type's namespace and uses it to show the parameter. Going
// through std::string prints the body quoted and escaped, with no pointer value, so a trailing
// line break can be seen.
void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.body));
}

class Login : public Replies, public ::testing::WithParamInterface<LoginCase> {};

// Both outcomes are counted, so a reply that fires neither hook, both of them or one of them twice
// fails as well.
TEST_P(Login, OnlyExactlyOKIsAccepted) {
    std::vector<std::string> accepted;
    int refused = 0;
    replies.hooks().onLoginAccepted = [&](const std::string& name) { accepted.push_back(name); };
    replies.hooks().onLoginRefused = [&] { ++refused; };
    answer(
        "validateUserDBmd5.php", GetParam().body,
        [&](auto h) { client.validateUser("Ana", "pw", h); },
        [&](const form::Values& v) { replies.completeHandler("Ana", v); });
    if (GetParam().accepted) {
        // The name comes from the argument given to `completeHandler`, not from the reply, which
        // carries no user name.
        EXPECT_EQ(accepted, std::vector<std::string>{"Ana"});
        EXPECT_EQ(refused, 0);
    } else {
        EXPECT_TRUE(accepted.empty());
        EXPECT_EQ(refused, 1);
    }
}

// With a repeated name the first value counts: `OK` followed by `no` is accepted. Values are
// compared after form decoding and without trimming, so `OK+` is "OK" plus a space and is refused,
// as is a line feed, whether encoded or raw at the end of the body. Names are case-sensitive too:
// `Resultado` counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Words, Login,
    ::testing::Values(LoginCase{"resultado=OK", true},
                      LoginCase{"other=1&resultado=OK&resultado=no", true},
                      LoginCase{"resultado=Ok", false}, LoginCase{"resultado=ok", false},
                      LoginCase{"resultado=OK+", false}, LoginCase{"resultado=%20OK", false},
                      LoginCase{"resultado=OK%0A", false}, LoginCase{"resultado=OK\n", false},
                      LoginCase{"resultado=OK\r\n", false}, LoginCase{"resultado=", false},
                      LoginCase{"Resultado=OK", false}, LoginCase{"", false}));

// --- the four save reports with fixed log lines -----------------------------------------------

struct SaveKind {
    const char* name;
    const char* path;
    // Wraps the client call with its sample arguments, so one test body can drive four uploads
    // that take different parameters.
    std::function<void(GameServerClient&, GameServerClient::ReplyHandler)> send;
    // A pointer to member, because the handlers share one signature and are called on the
    // fixture's own `replies`.
    void (ServerReplies::*handler)(const form::Values&);
    const char* okLine;
    const char* noLine;
};

const SaveKind kSaves[] = {
    {"logros", "saveLogros.php", [](auto& c, auto h) { c.uploadLogros("u", 2, h); },
     &ServerReplies::dataOnSaveLogro, "writing logros ok", "no logros"},
    {"levels", "saveLevelsV2.php", [](auto& c, auto h) { c.uploadLevel("u", "lvl1_2", h); },
     &ServerReplies::dataOnSaveLevel, "writing levels ok", "no levels"},
    {"score", "saveScoreV2.php",
     [](auto& c, auto h) { c.uploadScore("u", 10, 2, 100, 0, "lvl1_1", h); },
     &ServerReplies::dataOnSaveScore, "writing score ok", "no score"},
    {"quiz", "saveQuiz.php", [](auto& c, auto h) { c.uploadQuiz("u", 364, h); },
     &ServerReplies::dataOnSaveQuiz, "writing quiz ok", "no quiz"},
};

struct WritingCase {
    const char* name;
    const char* body;
    bool ok;
};

// `Ok` is the accepted spelling here, while the login reply wants `OK`; the two words must not be
// swapped. A missing name, an empty value and an empty body all count as not saved.
const WritingCase kWritings[] = {
    {"Ok", "writing=Ok", true},
    {"OK", "writing=OK", false},
    {"ok", "writing=ok", false},
    {"trailingSpace", "writing=Ok+", false},
    {"lineBreak", "writing=Ok%0D%0A", false},
    {"rawLineBreak", "writing=Ok\n", false},
    {"empty", "writing=", false},
    {"missing", "score=1", false},
    {"emptyBody", "", false},
};

class SaveReply : public Replies,
                  public ::testing::WithParamInterface<std::tuple<SaveKind, WritingCase>> {};

TEST_P(SaveReply, LogsItsLineAndOnlyOkReleasesTheQuiz) {
    const auto& [kind, writing] = GetParam();
    int quizSaved = 0;
    replies.hooks().onQuizSaved = [&] { ++quizSaved; };
    // The outer parentheses are needed: a call binds tighter than `.*`, and `kind.handler` is read
    // before either.
    answer(
        kind.path, writing.body, [&](auto h) { kind.send(client, h); },
        [&](const form::Values& v) { (replies.*kind.handler)(v); });
    // The whole log is compared, so an extra line from the client or the handler fails the case
    // just as a wrong one does.
    EXPECT_EQ(log.lines(), std::vector<std::string>{writing.ok ? kind.okLine : kind.noLine});
    // This reads as (quiz and ok) ? 1 : 0, so a good reply to any of the other three reports must
    // leave the hook alone. The name is made a std::string to compare text, not pointers.
    EXPECT_EQ(quizSaved, std::string(kind.name) == "quiz" && writing.ok ? 1 : 0);
}

// Four reports times nine bodies give 36 cases.
INSTANTIATE_TEST_SUITE_P(Words, SaveReply,
                         ::testing::Combine(::testing::ValuesIn(kSaves),
                                            ::testing::ValuesIn(kWritings)),
                         [](const auto& info) {
                             // Yields names such as `score_trailingSpace`. Test names must be
                             // unique within the suite and hold only letters, digits and
                             // underscores, so a new row needs a `name` that keeps to that.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// --- the purchase report logs whatever `writing` holds ----------------------------------------

struct ItemCase {
    const char* body;
    const char* line;
};

void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.body));
}

class ItemReply : public Replies, public ::testing::WithParamInterface<ItemCase> {};

// Unlike the four reports above, no word is judged here: `Ok` and `OK` are each logged as they
// came.
TEST_P(ItemReply, LogsTheValueOfWriting) {
    answer(
        "saveItems.php", GetParam().body,
        [&](auto h) { client.uploadItem("u", "guitarra2", 500, h); },
        [&](const form::Values& v) { replies.dataOnSaveItem(v); });
    EXPECT_EQ(log.lines(), std::vector<std::string>{GetParam().line});
}

// An empty value logs an empty line, while a missing name logs `(no writing)`, so the two can be
// told apart. In the escaped case the body decodes to a, line feed, b, backslash; the line feed
// becomes `\x0a` and the backslash is doubled, which keeps an escape distinct from the same
// characters sent as text.
INSTANTIATE_TEST_SUITE_P(
    Values, ItemReply,
    ::testing::Values(ItemCase{"writing=Ok", "Ok"}, ItemCase{"writing=OK", "OK"},
                      ItemCase{"writing=sin+saldo+%C3%B1", "sin saldo ñ"}, ItemCase{"writing=", ""},
                      // Stays one line: control characters are escaped.
                      ItemCase{"writing=a%0Ab%5C", "a\\x0ab\\\\"},
                      ItemCase{"other=Ok", "(no writing)"}, ItemCase{"", "(no writing)"}));

// --- registration -----------------------------------------------------------------------------

struct RegCase {
    const char* body;
    RegistrationReply result;
};

void PrintTo(const RegCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.body));
}

class Registration : public Replies, public ::testing::WithParamInterface<RegCase> {};

// The hook must run exactly once even for an unknown word or an empty body, which arrive as
// `Other` rather than being dropped.
TEST_P(Registration, KnowsThreeWordsExactly) {
    std::vector<RegistrationReply> seen;
    replies.hooks().onRegistration = [&](RegistrationReply r) { seen.push_back(r); };
    answer(
        "registerUser_email3.php", GetParam().body,
        [&](auto h) { client.reg("u", "p", "a@b.es", h); },
        [&](const form::Values& v) { replies.controlReg(v); });
    EXPECT_EQ(seen, std::vector<RegistrationReply>{GetParam().result});
}

INSTANTIATE_TEST_SUITE_P(Words, Registration,
                         ::testing::Values(RegCase{"writing=Ok", RegistrationReply::Ok},
                                           RegCase{"writing=Error", RegistrationReply::Error},
                                           RegCase{"writing=userUsado",
                                                   RegistrationReply::UserUsado},
                                           RegCase{"writing=OK", RegistrationReply::Other},
                                           RegCase{"writing=userusado", RegistrationReply::Other},
                                           RegCase{"writing=Error%0A", RegistrationReply::Other},
                                           RegCase{"writing=Ok+", RegistrationReply::Other},
                                           RegCase{"resultado=Ok", RegistrationReply::Other},
                                           RegCase{"", RegistrationReply::Other}));

// --- profile load -----------------------------------------------------------------------------

// A whole profile: the first two levels done, the others not, whatever the table holds.
std::string fullProfile() {
    std::string reply =
        "score=12500&fans=340&cash=1700"
        "&guitarra1=1&guitarra2=0&guitarra3=1&guitarra4=0&guitarra5=0";
    // Keys come from the level table, so a level added there is part of the reply without a change
    // here.
    for (const LevelInfo& level : levelTable()) {
        reply += "&" + std::string(level.key) + (level.number <= 2 ? "=1" : "=0");
    }
    return reply +
           "&logro1=1&logro2=0&logro3=1&logro4=0&logro5=0&logro6=0&logro7=0&logro8=0&logro9=1"
           "&ignored=yes";
}

TEST_F(Replies, ProfileReplyFillsTheProfileInOrderThenShowsTheMenu) {
    int loaded = 0;
    // The check inside the hook fixes the order: whatever the hook shows must already find the new
    // values in the profile.
    replies.hooks().onProfileLoaded = [&] {
        ++loaded;
        EXPECT_EQ(profile.fans, 340);  // applied before the hook runs
    };
    answer(
        "getUserData.php", fullProfile(), [&](auto h) { client.loadUserData("u", h); },
        [&](const form::Values& v) { replies.dataOnLoader(v); });
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(profile.score_total, 12500);
    EXPECT_EQ(profile.fans, 340);
    EXPECT_EQ(profile.cash, 1700);
    // Flags stay the texts the server sent, while score, fans and cash become numbers.
    EXPECT_EQ(profile.items, (Value::List{"1", "0", "1", "0", "0"}));
    Value::List levels(kLevelCount, Value("0"));
    levels[0] = levels[1] = Value("1");
    EXPECT_EQ(profile.levels, levels);
    Value::List logros(kAchievementCount, Value("0"));
    logros[0] = logros[2] = logros[8] = Value("1");  // logro1, logro3 and logro9
    EXPECT_EQ(profile.logros, logros);
    EXPECT_TRUE(flagSet(profile.items[2]));
    EXPECT_TRUE(flagClear(profile.levels[2]));
}

TEST_F(Replies, ProfileReplyTakesMissingAndOddValuesAsTheyCome) {
    // A value set beforehand shows whether a missing `fans` overwrites the profile or leaves it as
    // it was.
    profile.putFans(90);
    answer(
        "getUserData.php", "score=12abc&cash=-5&guitarra1=1&guitarra2=2&lvl1_1=1&logro9=1",
        [&](auto h) { client.loadUserData("u", h); },
        [&](const form::Values& v) { replies.dataOnLoader(v); });
    // `12abc` is not read as 12: a number with trailing text is no number at all. NaN equals
    // nothing, itself included, hence `isnan` in place of an equality check.
    EXPECT_TRUE(std::isnan(profile.score_total));
    EXPECT_TRUE(std::isnan(profile.fans));  // missing: no number, not the old 90
    EXPECT_EQ(profile.cash, -5);
    EXPECT_EQ(profile.items[1], Value("2"));  // neither set nor clear, as received
    EXPECT_FALSE(flagSet(profile.items[1]) || flagClear(profile.items[1]));
    // A missing flag has no value: it passes neither test.
    EXPECT_FALSE(flagSet(profile.items[4]) || flagClear(profile.items[4]));
    // The reply names `lvl1_1` alone, which is index 0, so index 1 is a level it left out.
    EXPECT_FALSE(flagSet(profile.levels[1]) || flagClear(profile.levels[1]));
    EXPECT_TRUE(flagSet(profile.logros[8]));
    EXPECT_FALSE(flagSet(profile.logros[0]) || flagClear(profile.logros[0]));
}

struct NumberCase {
    const char* text;
    double value;  // NaN: not a number
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
}

class ReplyNumber : public ::testing::TestWithParam<NumberCase> {};

// NaN as the expected value marks a text that must be refused, and picks the branch that tests for
// it.
TEST_P(ReplyNumber, WholeTextMustBeADecimalNumber) {
    const double got = replyNumber(GetParam().text);
    if (std::isnan(GetParam().value)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        EXPECT_EQ(got, GetParam().value);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Sign and decimal point are accepted; surrounding spaces, exponents, hex and the words `inf` and
// `nan` are not, though common library parsers take several of these. An empty text is no number
// rather than 0.
INSTANTIATE_TEST_SUITE_P(Texts, ReplyNumber,
                         ::testing::Values(NumberCase{"500", 500}, NumberCase{"0", 0},
                                           NumberCase{"-12", -12}, NumberCase{"2.5", 2.5},
                                           NumberCase{"", kNaN}, NumberCase{" 500", kNaN},
                                           NumberCase{"500 ", kNaN}, NumberCase{"5e3", kNaN},
                                           NumberCase{"0x10", kNaN}, NumberCase{"inf", kNaN},
                                           NumberCase{"nan", kNaN}, NumberCase{"1e999", kNaN},
                                           NumberCase{"abc", kNaN}));

// --- ranking ----------------------------------------------------------------------------------

struct RankingCase {
    const char* name;
    const char* body;
    RankingRows rows;
};

using R = RankingRow;
// The result has five rows whatever the reply holds: a sixth is dropped and absent ones stay
// without fields. A missing field differs from an empty one, so `username2=` gives an empty name
// while `bo` has no score at all. Scores stay text, which keeps `010` and `abc` as sent, and rows
// follow their index in the name, not the order of fields or scores. `Username1` has the wrong
// case, so row 1 has a score but no name.
const RankingCase kRankings[] = {
    {"fiveRows",
     "username0=ana&score0=900&username1=bo&score1=800&username2=cy&score2=700"
     "&username3=di&score3=600&username4=ed&score4=500&username5=no&score5=1",
     {R{"ana", "900"}, R{"bo", "800"}, R{"cy", "700"}, R{"di", "600"}, R{"ed", "500"}}},
    {"threeRows",
     "username0=ana&score0=900&username1=bo&score1=800&username2=cy&score2=700",
     {R{"ana", "900"}, R{"bo", "800"}, R{"cy", "700"}, R{}, R{}}},
    {"oneFieldMissing",
     "username0=ana&score0=900&username1=bo&username2=&score2=7",
     {R{"ana", "900"}, R{"bo", std::nullopt}, R{"", "7"}, R{}, R{}}},
    {"serverOrderAndTextsKept",
     "score0=010&username0=Zo%C3%AB+%26&Username1=x&score1=abc",
     {R{"Zoë &", "010"}, R{std::nullopt, "abc"}, R{}, R{}, R{}}},
    {"empty", "", {}},
};

class Ranking : public Replies, public ::testing::WithParamInterface<RankingCase> {};

TEST_P(Ranking, RowsTakeOnlyTheFieldsTheReplyHolds) {
    std::vector<RankingRows> seen;
    replies.hooks().onRanking = [&](const RankingRows& rows) { seen.push_back(rows); };
    answer(
        "loadGameDB.php", GetParam().body, [&](auto h) { client.loadRanking("total", h); },
        [&](const form::Values& v) { replies.listado(v); });
    // Must stop the test on failure, since the loop reads `seen[0]`.
    ASSERT_EQ(seen.size(), 1u);
    // Comparing field by field, with the row in the message, points straight at the row that
    // differs.
    for (int k = 0; k < kRankingRows; ++k) {
        EXPECT_EQ(seen[0][k].name, GetParam().rows[k].name) << "row " << k;
        EXPECT_EQ(seen[0][k].score, GetParam().rows[k].score) << "row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, Ranking, ::testing::ValuesIn(kRankings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira::test
