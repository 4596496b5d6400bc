// Registration, login and the account requests, against every store.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

using Registration = StoreTest;

struct RegCase {
    const char* what;
    std::string name;
    std::string email;
    std::string pass;
    const char* writing;
};

TEST_P(Registration, FieldRulesDecideTheReply) {
    auto& s = start();
    const std::vector<RegCase> cases = {
        {"plain", "ana", "ana@example.com", "secret", "Ok"},
        {"32 characters, multibyte", std::string(31, 'x') + "ñ", "x32@example.com", "p", "Ok"},
        {"33 characters", std::string(33, 'y'), "y33@example.com", "p", "Error"},
        {"empty name", "", "e@example.com", "p", "Error"},
        {"control character", "bad\x01name", "c@example.com", "p", "Error"},
        {"C1 control character", "bad\xc2\x85name", "c1@example.com", "p", "Error"},
        {"empty password", "nopass", "np@example.com", "", "Error"},
        {"1024-byte password", "longpass", "lp@example.com", std::string(1024, 'k'), "Ok"},
        {"1025-byte password", "toolong", "tl@example.com", std::string(1025, 'k'), "Error"},
        {"last label of 1", "m1", "a@b.c", "p", "Error"},
        {"last label of 5", "m2", "a@b.abcde", "p", "Error"},
        {"last label of 4", "m3", "a@b.abcd", "p", "Ok"},
        {"dash in domain", "m4", "a@b-c.com", "p", "Error"},
        {"plus", "m5", "a+b@c.com", "p", "Error"},
        {"two dots", "m6", "a..b@c.com", "p", "Error"},
        {"letter outside A-Z", "m7", "\xc3\xb1@c.com", "p", "Error"},
        {"space before", "m8", " a@c.com", "p", "Error"},
        {"no domain dot", "m9", "a@com", "p", "Error"},
        {"separators and case", "m10", "Jo.Ann-Le_3@Mail.Example.ORG", "p", "Ok"},
        {"two at signs", "m11", "a@b@c.com", "p", "Error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.registerUser(c.name, c.pass, c.email), c.writing) << c.what;
    }
}

TEST_P(Registration, NameAndEmailAreUniqueIgnoringCase) {
    auto& s = start();
    ASSERT_EQ(s.registerUser("Muñoz", "p1", "mu@example.com"), "Ok");
    EXPECT_EQ(s.registerUser("MUÑOZ", "p2", "other@example.com"), "userUsado");
    EXPECT_EQ(s.registerUser("someone", "p3", "MU@EXAMPLE.COM"), "userUsado");
    EXPECT_EQ(s.registerUser("Muñoz2", "p4", "mu2@example.com"), "Ok");
    // Login ignores the case of the name, too.
    EXPECT_FALSE(s.login("muñoz", "p1").empty());
}

TEST_P(Registration, SqlShapedNamesAreStoredVerbatim) {
    ApiConfig legacy;
    legacy.allowLegacyClients = true;
    auto& s = start(legacy);
    const std::vector<std::string> names = {"x'); DROP TABLE players;--", "' OR '1'='1",
                                            "a\"b\\c%_*"};
    int i = 0;
    for (const auto& name : names) {
        ASSERT_EQ(s.registerUser(name, "pw", "sql" + std::to_string(i) + "@example.com"), "Ok");
        ASSERT_EQ(s.post("saveScoreV2.php", {{"username", name},
                                             {"score", std::to_string(100 - i)},
                                             {"fans", "1"},
                                             {"cash", "100"},
                                             {"modo", "0"},
                                             {"lvl", "lvl1_1"}})
                      .var("writing"),
                  "Ok");
        ++i;
    }
    auto top = s.post("loadGameDB.php", {{"lvl", "lvl1_1"}});
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(top.var("username" + std::to_string(k)), names[k]);
    }
    EXPECT_FALSE(s.login(names[1], "pw").empty());
}

using Login = StoreTest;

TEST_P(Login, RightPasswordGivesASessionOthersDoNot) {
    auto& s = start();
    ASSERT_EQ(s.registerUser("lola", "Right-1", "lola@example.com"), "Ok");
    auto ok = s.post("validateUserDBmd5.php", {{"username", "lola"}, {"pass", "Right-1"}});
    EXPECT_EQ(ok.var("resultado"), "OK");
    EXPECT_EQ(ok.var("session").size(), 64u);
    EXPECT_EQ(ok.var("session").find_first_not_of("0123456789abcdef"), std::string::npos);

    struct Bad {
        const char* what;
        form::Fields fields;
    };
    const std::vector<Bad> bad = {
        {"wrong password", {{"username", "lola"}, {"pass", "right-1"}}},
        {"unknown user", {{"username", "nobody"}, {"pass", "Right-1"}}},
        {"empty fields", {{"username", ""}, {"pass", ""}}},
        {"no fields", {}},
    };
    for (const auto& b : bad) {
        auto r = s.post("validateUserDBmd5.php", b.fields);
        EXPECT_EQ(r.status, 200) << b.what;
        EXPECT_NE(r.var("resultado"), "OK") << b.what;
        EXPECT_EQ(r.var("resultado"), "Error") << b.what;
        EXPECT_EQ(r.vars.count("session"), 0u) << b.what;
    }
}

// Players written straight into the store (as the benchmarks seed them) each keep their own
// password, however many are written at once.
TEST_P(Login, SeededPlayersLogInWithTheirOwnPasswords) {
    auto& s = start();
    PasswordHasher hasher(2);
    const std::vector<std::string> hashes = {hasher.hash("first-pw"), hasher.hash("second-pw")};
    std::vector<SeedPlayer> players;
    for (int i = 0; i < 6; ++i) {
        SeedPlayer p;
        p.name = "Seeded" + std::to_string(i);
        p.passHash = hashes[static_cast<size_t>(i % 2)];
        p.best.fill(-1);
        players.push_back(p);
    }
    db->store().seed(players);
    for (int i = 0; i < 6; ++i) {
        const std::string name = "seeded" + std::to_string(i);  // any letter case logs in
        const std::string right = i % 2 ? "second-pw" : "first-pw";
        const std::string wrong = i % 2 ? "first-pw" : "second-pw";
        EXPECT_FALSE(s.login(name, right).empty()) << name;
        EXPECT_TRUE(s.login(name, wrong).empty()) << name;
    }
}

TEST_P(Login, ExpiredSessionIsRefused) {
    ApiConfig api;
    api.sessionTtlSeconds = 0;
    auto& s = start(api);
    Player p = newPlayer(s, "brief");
    EXPECT_EQ(p.send("getUserData.php").status, 401);
}

using AccountGuard = StoreTest;

// Every account request, with fields that would change the profile if it were accepted.
const std::vector<std::pair<std::string, form::Fields>>& accountRequests() {
    static const std::vector<std::pair<std::string, form::Fields>> all = {
        {"getUserData.php", {}},
        {"saveItems.php", {{"itemName", "guitarra2"}, {"valuePrice", "500"}}},
        {"saveLogros.php", {{"logro", "3"}}},
        {"saveLevelsV2.php", {{"lvl", "lvl1_1"}}},
        {"saveScoreV2.php",
         {{"score", "900"}, {"fans", "90"}, {"cash", "100"}, {"modo", "0"}, {"lvl", "lvl1_1"}}},
        {"saveQuiz.php", {{"fans", "30"}}},
    };
    return all;
}

TEST_P(AccountGuard, RequestsWithoutTheirOwnSessionAreRefused) {
    auto& s = start();
    Player victim = newPlayer(s, "victim");
    Player other = newPlayer(s, "other");
    auto before = victim.profile();
    struct Forgery {
        const char* what;
        std::optional<std::string> session;
    };
    const std::vector<Forgery> forgeries = {
        {"no session", std::nullopt},
        {"empty session", std::string()},
        {"made-up session", std::string(64, 'a')},
        {"another player's session", other.session},
        {"the session's hash-like text", victim.session.substr(0, 63)},
    };
    for (const auto& [file, fields] : accountRequests()) {
        for (const auto& f : forgeries) {
            form::Fields sent = fields;
            sent.emplace_back("username", "victim");
            if (f.session) sent.emplace_back("session", *f.session);
            auto r = s.post(file, sent);
            EXPECT_EQ(r.status, 401) << file << ": " << f.what;
        }
    }
    EXPECT_EQ(victim.profile(), before);
    // The same requests with the right session go through.
    for (const auto& [file, fields] : accountRequests()) {
        EXPECT_EQ(victim.send(file, fields).status, 200) << file;
    }
    EXPECT_NE(victim.profile(), before);
}

TEST_P(AccountGuard, TheSessionIsCheckedBeforeAnyField) {
    auto& s = start();
    Player victim = newPlayer(s, "victim");
    auto before = victim.profile();
    struct Malformed {
        const char* file;
        form::Fields fields;
    };
    const std::vector<Malformed> requests = {
        {"saveQuiz.php", {{"fans", "abc"}}},
        {"saveQuiz.php", {}},
        {"saveLogros.php", {{"logro", "0"}}},
        {"saveLevelsV2.php", {{"lvl", "lvl9_9"}}},
        {"saveItems.php", {{"itemName", "guitarra2"}, {"valuePrice", "1"}}},
        {"saveItems.php", {{"itemName", "guitarra1"}, {"valuePrice", "0"}}},
        {"saveScoreV2.php",
         {{"score", "x"}, {"fans", "1"}, {"cash", "100"}, {"modo", "0"}, {"lvl", "lvl1_1"}}},
        {"saveScoreV2.php", {{"score", "1"}, {"fans", "1"}, {"cash", "1"}, {"modo", "0"}}},
        {"saveScoreV2.php",
         {{"score", "1"}, {"fans", "1"}, {"cash", "100"}, {"modo", "7"}, {"lvl", "lvl1_1"}}},
        {"saveScoreV2.php", {{"score", "1"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        // Well-formed writes but for their request id.
        {"saveLevelsV2.php", {{"lvl", "lvl1_2"}, {"rid", "not-an-id"}}},
        {"saveScoreV2.php",
         {{"score", "1"},
          {"fans", "1"},
          {"cash", "100"},
          {"modo", "0"},
          {"lvl", "lvl1_1"},
          {"rid", std::string(32, 'G')}}},
    };
    const std::vector<std::optional<std::string>> forged = {std::nullopt, std::string(64, 'a'),
                                                            std::string("not-hex")};
    for (const auto& r : requests) {
        for (const auto& session : forged) {
            form::Fields sent = r.fields;
            sent.emplace_back("username", "victim");
            if (session) sent.emplace_back("session", *session);
            auto reply = s.post(r.file, sent);
            EXPECT_EQ(reply.status, 401) << r.file << " " << form::encode(r.fields);
        }
        // With its own session the same request is an ordinary refusal.
        auto own = victim.send(r.file, r.fields);
        EXPECT_EQ(own.status, 200) << r.file << " " << form::encode(r.fields);
        EXPECT_EQ(own.var("writing"), "Error") << r.file << " " << form::encode(r.fields);
    }
    EXPECT_EQ(victim.profile(), before);
}

TEST_P(AccountGuard, LegacyClientsMayOmitTheSession) {
    ApiConfig legacy;
    legacy.allowLegacyClients = true;
    auto& s = start(legacy);
    ASSERT_EQ(s.registerUser("old", "pw", "old@example.com"), "Ok");
    EXPECT_EQ(s.post("saveLevelsV2.php", {{"username", "old"}, {"lvl", "lvl1_2"}}).var("writing"),
              "Ok");
    EXPECT_EQ(s.post("getUserData.php", {{"username", "OLD"}}).var("lvl1_2"), "1");
    // A session that is sent is still checked; an unknown player is an error.
    EXPECT_EQ(s.post("getUserData.php", {{"username", "old"}, {"session", "x"}}).status, 401);
    EXPECT_EQ(s.post("saveQuiz.php", {{"username", "ghost"}, {"fans", "1"}}).var("writing"),
              "Error");
    // The profile load has no status word to say so: a failed exchange, not an empty profile.
    const auto ghost = s.post("getUserData.php", {{"username", "ghost"}});
    EXPECT_EQ(ghost.status, 404);
    EXPECT_TRUE(ghost.vars.empty());
}

using Profile = StoreTest;

TEST_P(Profile, NewAccountHasTheStartingProfile) {
    auto& s = start();
    auto v = newPlayer(s, "fresh").profile();
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(v["score"], "0");
    EXPECT_EQ(v["fans"], "0");
    EXPECT_EQ(v["cash"], "0");
    EXPECT_EQ(v["guitarra1"], "1");
    for (const char* k :
         {"guitarra2", "guitarra3", "guitarra4", "guitarra5", "lvl1_1", "lvl1_2", "lvl2_1",
          "lvl2_2", "lvl3_1", "lvl3_2", "lvl2_3", "logro1", "logro5", "logro9"}) {
        EXPECT_EQ(v[k], "0") << k;
    }
}

TEST_P(Profile, ScoreReportsAddGainsWhenTheFeeMatches) {
    auto& s = start();
    Player p = newPlayer(s, "gigs");
    auto play = [&](const char* lvl, const char* score, const char* fans, const char* cash) {
        return p
            .send("saveScoreV2.php",
                  {{"score", score}, {"fans", fans}, {"cash", cash}, {"modo", "0"}, {"lvl", lvl}})
            .var("writing");
    };
    EXPECT_EQ(play("lvl1_1", "500", "75", "100"), "Ok");
    EXPECT_EQ(play("lvl2_3", "1200", "1050", "400"), "Ok");
    auto v = p.profile();
    EXPECT_EQ(v["score"], "1700");
    EXPECT_EQ(v["fans"], "1125");
    EXPECT_EQ(v["cash"], "500");
    // Score reports never set the level flag: that is saveLevelsV2's job.
    EXPECT_EQ(v["lvl1_1"], "0");

    struct Bad {
        const char* what;
        form::Fields fields;
    };
    const std::vector<Bad> bad = {
        {"fee too high", {{"score", "1"}, {"fans", "1"}, {"cash", "400"}, {"lvl", "lvl1_1"}}},
        {"fee too low", {{"score", "1"}, {"fans", "1"}, {"cash", "99"}, {"lvl", "lvl1_1"}}},
        {"unknown level", {{"score", "1"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl9_9"}}},
        {"negative score", {{"score", "-5"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"exponent", {{"score", "1e3"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"leading space", {{"score", " 5"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"hex", {{"score", "0x10"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"empty fans", {{"score", "5"}, {"fans", ""}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"absurd score",
         {{"score", "99999999999999999999"}, {"fans", "1"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"absurd fans",
         {{"score", "1"}, {"fans", "900000000000"}, {"cash", "100"}, {"lvl", "lvl1_1"}}},
        {"missing modo", {}},
    };
    for (auto b : bad) {
        if (b.fields.size() > 0) b.fields.emplace_back("modo", "0");
        EXPECT_EQ(p.send("saveScoreV2.php", b.fields).var("writing"), "Error") << b.what;
    }
    EXPECT_EQ(
        p.send("saveScoreV2.php",
               {{"score", "1"}, {"fans", "1"}, {"cash", "100"}, {"modo", "2"}, {"lvl", "lvl1_1"}})
            .var("writing"),
        "Error");
    EXPECT_EQ(p.profile(), v);
}

TEST_P(Profile, GuestPlaysNeverTouchAnAccount) {
    auto& s = start();
    Player p = newPlayer(s, "host");
    auto before = p.profile();
    // No session needed, and the user name of an account changes nothing.
    auto r = s.post("saveScoreV2.php", {{"username", "host"},
                                        {"score", "800"},
                                        {"fans", "80"},
                                        {"cash", "150"},
                                        {"modo", "1"},
                                        {"lvl", "lvl2_1"}});
    EXPECT_EQ(r.var("writing"), "Ok");
    EXPECT_EQ(s.post("saveScoreV2.php", {{"username", ""},
                                         {"score", "0"},
                                         {"fans", "0"},
                                         {"cash", "100"},
                                         {"modo", "1"},
                                         {"lvl", "lvl1_2"}})
                  .var("writing"),
              "Ok");
    EXPECT_EQ(p.profile(), before);
    EXPECT_EQ(s.post("loadGameDB.php", {{"lvl", "lvl2_1"}}).vars.size(), 0u);
}

TEST_P(Profile, LevelAndAchievementFlags) {
    auto& s = start();
    Player p = newPlayer(s, "flags");
    EXPECT_EQ(p.send("saveLevelsV2.php", {{"lvl", "lvl1_2"}}).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveLevelsV2.php", {{"lvl", "lvl1_2"}}).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveLevelsV2.php", {{"lvl", "lvl1_1"}}).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveLogros.php", {{"logro", "1"}}).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveLogros.php", {{"logro", "9"}}).var("writing"), "Ok");
    for (const char* bad : {"lvl9", "total", "LVL1_1", ""}) {
        EXPECT_EQ(p.send("saveLevelsV2.php", {{"lvl", bad}}).var("writing"), "Error") << bad;
    }
    for (const char* bad : {"0", "10", "-1", "x", "", "01a"}) {
        EXPECT_EQ(p.send("saveLogros.php", {{"logro", bad}}).var("writing"), "Error") << bad;
    }
    auto v = p.profile();
    EXPECT_EQ(v["lvl1_2"], "1");
    EXPECT_EQ(v["lvl1_1"], "1");
    EXPECT_EQ(v["lvl2_1"], "0");
    EXPECT_EQ(v["logro1"], "1");
    EXPECT_EQ(v["logro9"], "1");
    EXPECT_EQ(v["logro2"], "0");
}

TEST_P(Profile, GuitarsCostTheirPriceFromTheStoredCash) {
    auto& s = start();
    Player p = newPlayer(s, "buyer");
    auto buy = [&](const char* key, const char* price) {
        return p.send("saveItems.php", {{"itemName", key}, {"valuePrice", price}}).var("writing");
    };
    // Two plays of a level earn twice its fee.
    auto earnTwice = [&](const char* lvl, const char* fee) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(
                p.send("saveScoreV2.php",
                       {{"score", "10"}, {"fans", "1"}, {"cash", fee}, {"modo", "0"}, {"lvl", lvl}})
                    .var("writing"),
                "Ok");
        }
    };
    EXPECT_EQ(buy("guitarra2", "500"), "Error");  // no cash yet
    earnTwice("lvl3_1", "250");
    EXPECT_EQ(buy("guitarra2", "400"), "Error");  // not the price
    EXPECT_EQ(buy("guitarra1", "0"), "Error");    // owned from the start, never sold
    EXPECT_EQ(buy("guitarra6", "500"), "Error");
    EXPECT_EQ(buy("guitarra3", "700"), "Error");  // 500 is short of 700
    EXPECT_EQ(p.profile()["cash"], "500");
    EXPECT_EQ(buy("guitarra2", "500"), "Ok");  // exactly enough
    EXPECT_EQ(p.profile()["cash"], "0");
    earnTwice("lvl2_3", "400");
    EXPECT_EQ(buy("guitarra2", "500"), "Error");  // already owned, cash enough
    EXPECT_EQ(buy("guitarra3", "700"), "Ok");
    auto v = p.profile();
    EXPECT_EQ(v["cash"], "100");
    EXPECT_EQ(v["guitarra2"], "1");
    EXPECT_EQ(v["guitarra3"], "1");
    EXPECT_EQ(v["guitarra4"], "0");
}

TEST_P(Profile, QuizFansMoveUpByAtMostForty) {
    auto& s = start();
    Player p = newPlayer(s, "quizzer");
    ASSERT_EQ(
        p.send(
             "saveScoreV2.php",
             {{"score", "10"}, {"fans", "340"}, {"cash", "100"}, {"modo", "0"}, {"lvl", "lvl1_1"}})
            .var("writing"),
        "Ok");
    struct Step {
        const char* sent;
        const char* writing;
        const char* stored;
    };
    const std::vector<Step> steps = {
        {"364", "Ok", "364"},   // a fair game: 12 right answers
        {"1000", "Ok", "404"},  // claims more than a game can give
        {"10", "Ok", "404"},    // never less than stored
        {"404", "Ok", "404"},  {"-1", "Error", "404"}, {"abc", "Error", "404"},
    };
    for (const auto& st : steps) {
        EXPECT_EQ(p.send("saveQuiz.php", {{"fans", st.sent}}).var("writing"), st.writing)
            << st.sent;
        EXPECT_EQ(p.profile()["fans"], st.stored) << st.sent;
    }
}

TEST_P(Profile, ConcurrentReportsAllCount) {
    auto& s = start();
    Player p = newPlayer(s, "busy");
    constexpr int kThreads = 8;
    constexpr int kEach = 15;
    std::vector<std::thread> threads;
    std::atomic<int> okCount{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                auto r = p.send("saveScoreV2.php", {{"score", "3"},
                                                    {"fans", "2"},
                                                    {"cash", "100"},
                                                    {"modo", "0"},
                                                    {"lvl", "lvl1_2"}});
                if (r.var("writing") == "Ok") ++okCount;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(okCount, kThreads * kEach);
    auto v = p.profile();
    EXPECT_EQ(v["score"], std::to_string(3 * kThreads * kEach));
    EXPECT_EQ(v["cash"], std::to_string(100 * kThreads * kEach));
}

INSTANTIATE_TEST_SUITE_P(Stores, Registration, GIRA_ALL_STORES);
INSTANTIATE_TEST_SUITE_P(Stores, Login, GIRA_ALL_STORES);
INSTANTIATE_TEST_SUITE_P(Stores, AccountGuard, GIRA_ALL_STORES);
INSTANTIATE_TEST_SUITE_P(Stores, Profile, GIRA_ALL_STORES);

}  // namespace
}  // namespace gira::server::test
