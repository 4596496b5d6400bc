#include <gtest/gtest.h>

#include <functional>

#include "account/AccountFixture.h"
#include "levels/LevelInfo.h"
#include "levels/Rewards.h"

namespace gira {
namespace {

using testing::AccountFixture;
using testing::profileReply;

constexpr const char* kValidate = "validateUserDBmd5.php";
constexpr const char* kProfile = "getUserData.php";

struct LoginFixture : ::testing::Test, AccountFixture {
    // Types the credentials and taps the login button.
    void login(const std::string& user, const std::string& pass) {
        f.run("type tUser " + user + "\ntype tPass " + pass);
        ASSERT_EQ(f.run("tap bPlay"), 0);
    }
};

struct StatusCase {
    const char* body;
    bool accepted;
};

class ValidationReply : public ::testing::TestWithParam<StatusCase> {};

// Only "OK", exactly, logs in; anything else is a wrong login, in the screen's language.
TEST_P(ValidationReply, OnlyExactOkLogsIn) {
    const StatusCase& c = GetParam();
    for (const char* idioma : {"ES", "EN"}) {
        AccountFixture a;
        a.toLogin(idioma);
        a.f.run("type tUser ana\ntype tPass pw\ntap bPlay");
        a.reply(a.sentTo(kValidate).at(0), c.body);
        const std::string wrong = std::string_view(idioma) == "ES"
                                      ? "Usuario o contraseña incorrectos"
                                      : "Wrong username or password";
        EXPECT_EQ(a.f.text("tInfoUser"), c.accepted ? "" : wrong) << c.body << " " << idioma;
        EXPECT_EQ(a.f.shown("bPlay"), !c.accepted) << c.body;
        EXPECT_EQ(a.sentTo(kProfile).size(), c.accepted ? 1u : 0u) << c.body;
        EXPECT_EQ(a.f.shell.getUser(), c.accepted ? "ana" : "") << c.body;
        EXPECT_EQ(a.f.record.get("username").has_value(), c.accepted) << c.body;
        EXPECT_EQ(a.f.screen(), "loginConReg");  // nothing moves before the profile reply
        // The fields keep their text either way.
        EXPECT_EQ(a.f.text("tUser"), "ana");
        EXPECT_EQ(a.f.text("tPass"), "pw");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidationReply,
    ::testing::Values(StatusCase{"resultado=OK", true}, StatusCase{"resultado=OK&other=1", true},
                      StatusCase{"resultado=Ok", false}, StatusCase{"resultado=ok", false},
                      StatusCase{"resultado=OK%20", false}, StatusCase{"resultado=OK%0A", false},
                      StatusCase{"resultado=%20OK", false}, StatusCase{"resultado=", false},
                      StatusCase{"writing=OK", false}, StatusCase{"", false}));

// Wraps the scripted client: looks at the shell at the moment each request goes out.
class WatchedHttp final : public HttpClient {
  public:
    void post(const std::string& url, const std::string& body, Completion done) override {
        if (onPost) onPost(url);
        inner.post(url, body, std::move(done));
    }
    void poll() override { inner.poll(); }
    std::size_t inFlight() const override { return inner.inFlight(); }
    std::function<void(const std::string&)> onPost;
    testing::ScriptedHttp inner;
};

TEST(LoginOrder, OkHidesTheButtonSetsNameAndModeThenLoadsThenWritesTheName) {
    WatchedHttp http;
    testing::ShellFixture f(nullptr, &http);
    f.startToMenu1("EN");
    f.run("tap bConRegEN\ntype tUser ana\ntype tPass pw\ntap bPlay");
    f.run("type tUser someone else");  // the accepted name is the one sent, not the field's
    std::vector<std::string> atProfileLoad;
    http.onPost = [&](const std::string& url) {
        if (url.find(kProfile) == std::string::npos) return;
        atProfileLoad.push_back(std::string("bPlay ") + (f.shown("bPlay") ? "shown" : "hidden"));
        atProfileLoad.push_back("usuario " + f.shell.getUser());
        atProfileLoad.push_back("modo " + std::to_string(f.shell.getModo()));
        atProfileLoad.push_back(std::string("record ") +
                                (f.record.get("username") ? "written" : "not yet"));
    };
    http.inner.answer(0, "resultado=OK");
    f.run("net");
    EXPECT_EQ(atProfileLoad, (std::vector<std::string>{"bPlay hidden", "usuario ana", "modo 0",
                                                       "record not yet"}));
    ASSERT_EQ(http.inner.requests.size(), 2u);
    EXPECT_EQ(form::decode(http.inner.requests[1].body), (form::Values{{"username", "ana"}}));
    EXPECT_EQ(*f.record.get("username"), Value("ana"));
    EXPECT_EQ(f.screen(), "loginConReg");

    http.inner.answer(1, profileReply("1200", "340", "800", "11000", "1100000", "100100000"));
    f.run("net");
    EXPECT_EQ(f.screen(), "menu2");
    EXPECT_EQ(f.text("tUser"), "ana");
    EXPECT_EQ(f.text("tScore"), "1200");
    EXPECT_EQ(f.text("tFans"), "340");
    EXPECT_EQ(f.text("tCash"), "800");
    EXPECT_EQ(f.shell.getModo(), PlayerProfile::kAccount);
}

TEST_F(LoginFixture, EmptyFieldsAreSentAsEmptyAndTheServerDecides) {
    toLogin("ES");
    login("", "");
    const auto sent = sentTo(kValidate);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(fields(sent[0]), (form::Values{{"username", ""}, {"pass", ""}}));
    EXPECT_TRUE(f.shown("bPlay"));  // still shown while the reply is awaited
}

TEST_F(LoginFixture, TwoTapsBeforeTheFirstReplySetTheTotalsNotTwiceThem) {
    toLogin("EN");
    login("ana", "pw");
    ASSERT_EQ(f.run("tap bPlay"), 0);
    ASSERT_EQ(sentTo(kValidate).size(), 2u);
    reply(sentTo(kValidate)[0], "resultado=OK");
    reply(sentTo(kValidate)[1], "resultado=OK");
    const auto loads = sentTo(kProfile);
    ASSERT_EQ(loads.size(), 2u);
    reply(loads[0], profileReply("1200", "340", "800"));
    reply(loads[1], profileReply("1200", "340", "800"));
    EXPECT_EQ(f.screen(), "menu2");
    EXPECT_EQ(f.shell.profile().score_total, 1200);
    EXPECT_EQ(f.shell.profile().fans, 340);
    EXPECT_EQ(f.shell.profile().cash, 800);
    EXPECT_EQ(f.text("tFans"), "340");
}

TEST(LoginRecord, KeepsOnlyTheUserNameAndTheNextRunShowsIt) {
    MemoryRecord record;
    {
        // A guest played first on this device.
        testing::ShellFixture guest(&record);
        guest.startAsGuest("Invitado");
        guest.shell.profile().putFans(50);
    }
    const std::vector<std::string> keys = {"score",  "fans",   "cash", "items",
                                           "levels", "logros", "guest"};
    testing::ShellFixture login(&record);
    login.startToMenu1("ES");
    login.run("tap bConReg");
    EXPECT_EQ(login.text("tUser"), "");  // the guest name is not used here
    std::vector<std::optional<Value>> before;
    for (const auto& k : keys) before.push_back(record.get(k));
    const int writesBefore = record.writes;
    login.run("type tUser ana\ntype tPass topsecret\ntap bPlay");
    login.scriptedHttp.answer(0, "resultado=OK");
    login.run("net");
    login.scriptedHttp.answer(1, profileReply("9", "9", "9", "11111", "1111111", "111111111"));
    login.run("net");
    ASSERT_EQ(login.screen(), "menu2");
    EXPECT_EQ(record.writes - writesBefore, 1);  // the one write: "username"
    EXPECT_EQ(*record.get("username"), Value("ana"));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(record.get(keys[i]), before[i]) << keys[i];
    }
    EXPECT_EQ(*record.get("guest"), Value("Invitado"));
    EXPECT_EQ(*record.get("fans"), Value(50.0));
    // Only the validation carried the password.
    for (std::size_t i = 1; i < login.scriptedHttp.requests.size(); ++i) {
        EXPECT_EQ(login.scriptedHttp.requests[i].body.find("topsecret"), std::string::npos);
    }

    // A later run: the last accepted name is offered, the password never.
    testing::ShellFixture later(&record);
    later.startToMenu1("EN");
    later.run("tap bConRegEN");
    EXPECT_EQ(later.text("tUser"), "ana");
    EXPECT_EQ(later.text("tPass"), "");
    EXPECT_TRUE(later.shell.screen().findAs<TextField>("tPass")->masked);
}

// The profile reply's flags are texts; every later test reads them like the numbers 1 and 0.
TEST_F(LoginFixture, ProfileFlagsActLikeNumbers) {
    toLogin("ES");
    login("ana", "pw");
    reply(sentTo(kValidate)[0], "resultado=OK");
    reply(sentTo(kProfile)[0], profileReply("0", "150", "600", "10100", "1100000", "000100000"));
    ASSERT_EQ(f.screen(), "menu2");
    EXPECT_EQ(f.shell.profile().levels[0], Value("1"));  // stored as received
    f.shell.gotoScreen(screen::kTour);
    std::vector<int> gates;
    for (const auto& level : levelTable()) {
        std::string key(level.key);
        key[0] = 'L';
        gates.push_back(f.shell.screen().findAs<Clip>("m" + key)->currentFrame());
    }
    // Levels 1 and 2 completed; 150 fans open level 3 but not level 4.
    EXPECT_EQ(gates, (std::vector<int>{3, 3, 2, 1, 1, 1, 1}));
    f.shell.gotoScreen(screen::kLogros);
    for (int k = 0; k < kAchievementCount; ++k) {
        EXPECT_EQ(f.shown("tick" + std::to_string(k)), k == 3) << k;
    }
    // Guitar 3 is owned; guitar 2 is not and can be bought with the server's cash.
    f.shell.gotoScreen(screen::kItems[2]);
    EXPECT_TRUE(f.shown("mComprado"));
    f.shell.gotoScreen(screen::kItems[1]);
    EXPECT_FALSE(f.shown("mComprado"));
}

TEST_F(LoginFixture, AValidationWithoutReplyLeavesTheButtonUsable) {
    toLogin("EN");
    login("ana", "pw");
    f.scriptedHttp.requests[sentTo(kValidate)[0]].done(HttpResult{});  // the exchange failed
    f.run("net\nwait 5000");
    EXPECT_TRUE(f.shown("bPlay"));
    EXPECT_EQ(f.text("tInfoUser"), "");
    ASSERT_EQ(f.run("tap bPlay"), 0);
    EXPECT_EQ(sentTo(kValidate).size(), 2u);
}

TEST_F(LoginFixture, AProfileLoadWithoutReplyLeavesTheButtonHiddenUntilANewEntry) {
    toLogin("ES");
    login("ana", "pw");
    reply(sentTo(kValidate)[0], "resultado=OK");
    f.run("wait 5000\nnet");
    EXPECT_EQ(f.screen(), "loginConReg");
    EXPECT_FALSE(f.shown("bPlay"));
    EXPECT_EQ(f.text("tInfoUser"), "");
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "menu1");
    f.run("tap bConReg");
    EXPECT_TRUE(f.shown("bPlay"));
    EXPECT_EQ(f.text("tUser"), "ana");
}

// Replies that come after the player left the login screen are dropped: the player has moved
// on, maybe to play as a guest, whose figures and mode must stay the guest's.
TEST(LoginLateReply, RepliesAfterLeavingTheLoginScreenChangeNothing) {
    struct Case {
        const char* name;
        bool validationAnsweredFirst;  // "OK" arrives on the screen; the profile reply late
        const char* afterLeaving;      // what the player does once back on "menu1"
        const char* screenAfter;
    };
    for (const Case& c :
         {Case{"late OK, guest", false, "tap bSinReg\ntype tUser Lu\ntap bPlayAsGuest", "menu2"},
          Case{"late OK, login again", false, "tap bConReg", "loginConReg"},
          Case{"late profile, guest", true, "tap bSinReg\ntype tUser Lu\ntap bPlayAsGuest",
               "menu2"},
          Case{"late profile, menu1", true, "", "menu1"}}) {
        AccountFixture t;
        t.toLogin("ES");
        t.f.run("type tUser ana\ntype tPass pw");
        ASSERT_EQ(t.f.run("tap bPlay"), 0);
        if (c.validationAnsweredFirst) t.reply(t.sentTo(kValidate)[0], "resultado=OK");
        ASSERT_EQ(t.f.run("tap bVolver"), 0) << c.name;
        if (*c.afterLeaving != 0) {
            ASSERT_EQ(t.f.run(c.afterLeaving), 0) << c.name;
        }
        const std::string user = t.f.shell.getUser();
        const int modo = t.f.shell.getModo();
        if (c.validationAnsweredFirst) {
            t.reply(t.sentTo(kProfile).at(0), profileReply("5000", "900", "800", "11111"));
        } else {
            t.reply(t.sentTo(kValidate)[0], "resultado=OK");
            EXPECT_TRUE(t.sentTo(kProfile).empty()) << c.name;
        }
        EXPECT_EQ(t.f.screen(), c.screenAfter) << c.name;
        EXPECT_EQ(t.f.shell.getUser(), user) << c.name;
        EXPECT_EQ(t.f.shell.getModo(), modo) << c.name;
        EXPECT_NE(t.f.text("tFans"), "900") << c.name;
        if (std::string_view(c.screenAfter) == "loginConReg") {
            EXPECT_TRUE(t.f.shown("bPlay"));
        }
    }
}

TEST_F(LoginFixture, WrongLoginThenARightOne) {
    toLogin("ES");
    login("ana", "mal");
    reply(sentTo(kValidate)[0], "resultado=KO");
    EXPECT_EQ(f.text("tInfoUser"), "Usuario o contraseña incorrectos");
    EXPECT_EQ(f.shell.getModo(), PlayerProfile::kAccount);  // menu1's reset: still the default
    EXPECT_EQ(f.shell.getUser(), "");
    login("ana", "bien");
    EXPECT_EQ(fields(sentTo(kValidate)[1]).at("pass"), "bien");
    reply(sentTo(kValidate)[1], "resultado=OK");
    reply(sentTo(kProfile)[0], profileReply("5", "6", "7"));
    EXPECT_EQ(f.screen(), "menu2");
    EXPECT_EQ(f.text("tCash"), "7");
}

}  // namespace
}  // namespace gira
