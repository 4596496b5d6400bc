// The session extension against a server that behaves like ours: a good login answers
// "resultado=OK&session=<token>", account requests without the account's token get 401.
#include <gtest/gtest.h>

#include <set>

#include "NetFixture.h"
#include "support/ProfileReply.h"

namespace gira::test {
namespace {

const std::set<std::string> kAccountPaths = {"getUserData.php", "saveItems.php",
                                             "saveLogros.php",  "saveLevelsV2.php",
                                             "saveScoreV2.php", "saveQuiz.php"};

const std::string kProfileReply =
    gira::testing::profileReply("100", "50", "30", "11000", "1000000", "100000000");

class Sessions : public NetFixture {
  protected:
    Sessions() {
        // Accounts: ana and bo get tokens; "plain" logs in on a server that issues none.
        server.respond("validateUserDBmd5.php", [this](const ServedRequest& r) {
            const auto& f = r.fields;
            if (f.count("session")) return ScriptedReply{400, "sent a session to the login"};
            const std::string user = f.count("username") ? f.at("username") : "";
            const std::string pass = f.count("pass") ? f.at("pass") : "";
            if (pass != "pw" + user) return ScriptedReply{200, "resultado=no"};
            if (user == "plain") return ScriptedReply{200, "resultado=OK"};
            std::lock_guard lock(tokensMutex);
            const std::string token = "tok-" + user + "-" + std::to_string(++issued);
            tokens[user] = token;
            valid.insert(user + " " + token);
            return ScriptedReply{200, "resultado=OK&session=" + token};
        });
        for (const auto& path : kAccountPaths) {
            server.respond(path, [this, path](const ServedRequest& r) {
                const auto& f = r.fields;
                const bool guestScore =
                    path == "saveScoreV2.php" && f.count("modo") && f.at("modo") == "1";
                const std::string user = f.count("username") ? f.at("username") : "";
                const bool good = f.count("session") && isValid(user, f.at("session"));
                if (!guestScore && user != "plain" && !good) return ScriptedReply{401, ""};
                return ScriptedReply{200, path == "getUserData.php" ? kProfileReply : "writing=Ok"};
            });
        }
        server.script("registerUser_email3.php", {200, "writing=Ok"});
        server.script("loadGameDB.php", {200, "username0=ana&score0=1"});
    }

    // Validates and waits for the reply (the reply decides the session).
    void login(const std::string& user, const std::string& pass) {
        bool done = false;
        client.validateUser(user, pass, [&](const form::Values&) { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }

    // Every request of an account, each waited for; returns how many got a reply.
    int sendAll(const std::string& user) {
        int replied = 0;
        auto count = [&](const form::Values&) { ++replied; };
        client.loadUserData(user, count);
        client.uploadItem(user, "guitarra2", 500, count);
        client.uploadLogros(user, 1, count);
        client.uploadLevel(user, "lvl1_1", count);
        client.uploadScore(user, 10, 5, 100, 0, "lvl1_1", count);
        client.uploadScore(user, 10, 5, 100, 1, "lvl1_1", count);
        client.uploadQuiz(user, 364, count);
        client.loadRanking("lvl1_1", count);
        client.reg(user, "x", "a@b.es", count);
        EXPECT_TRUE(settle());
        return replied;
    }

    std::string tokenOf(const std::string& user) {
        std::lock_guard lock(tokensMutex);
        auto it = tokens.find(user);
        return it == tokens.end() ? "(none)" : it->second;
    }

    // Every token issued stays good, like a server that keeps one session per login.
    bool isValid(const std::string& user, const std::string& token) {
        std::lock_guard lock(tokensMutex);
        return valid.count(user + " " + token) != 0;
    }

    std::mutex tokensMutex;  // the server's connection threads issue and check tokens
    std::map<std::string, std::string> tokens;  // the latest per account
    std::set<std::string> valid;
    int issued = 0;
};

TEST_F(Sessions, TheTokenGoesOnlyWithTheAccountsOwnRequests) {
    login("ana", "pwana");
    ASSERT_TRUE(client.hasSession("ana"));
    EXPECT_EQ(sendAll("ana"), 9);
    for (const auto& r : server.requests()) {
        if (r.path == "validateUserDBmd5.php") continue;
        const bool guestScore = r.fields.count("modo") && r.fields.at("modo") == "1";
        const bool expected = kAccountPaths.count(r.path) && !guestScore;
        EXPECT_EQ(r.fields.count("session") == 1, expected) << r.path << " " << r.body;
        if (expected) {
            EXPECT_EQ(r.fields.at("session"), tokenOf("ana"));
        }
    }
    // A second validation of the same account carries no session either.
    login("ana", "pwana");
    EXPECT_EQ(server.requestsTo("validateUserDBmd5.php").back().fields.count("session"), 0u);
}

TEST_F(Sessions, WithoutALoginTheServerRefusesAndNoHandlerRuns) {
    // No token held: account requests are answered 401, a failed exchange.
    EXPECT_EQ(sendAll("ana"), 3);  // the ranking, the registration and the guest score
    for (const auto& r : server.requests()) EXPECT_EQ(r.fields.count("session"), 0u) << r.path;
}

TEST_F(Sessions, EachAccountKeepsItsOwnToken) {
    login("ana", "pwana");
    login("bo", "pwbo");
    bool done = false;
    client.uploadLevel("bo", "lvl1_2", [&](const form::Values&) { done = true; });
    client.uploadLevel("cy", "lvl1_2", [](const form::Values&) {});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(done);
    const auto levels = server.requestsTo("saveLevelsV2.php");
    ASSERT_EQ(levels.size(), 2u);
    for (const auto& r : levels) {
        if (r.fields.at("username") == "bo") {
            EXPECT_EQ(r.fields.at("session"), tokenOf("bo"));
        } else {
            EXPECT_EQ(r.fields.count("session"), 0u);
        }
    }
}

TEST_F(Sessions, ALaterLoginDecidesTheToken) {
    login("ana", "pwana");
    const std::string first = tokenOf("ana");
    login("ana", "wrong");  // refused: the token held stays
    EXPECT_TRUE(client.hasSession("ana"));
    login("ana", "pwana");  // a new token replaces the old one
    std::vector<form::Values> got;
    client.uploadQuiz("ana", 1, keep(got));
    ASSERT_TRUE(settle());
    EXPECT_EQ(got.size(), 1u);
    EXPECT_NE(server.requestsTo("saveQuiz.php").at(0).fields.at("session"), first);
}

TEST_F(Sessions, AServerThatIssuesNoneGetsNone) {
    login("plain", "pwplain");
    EXPECT_FALSE(client.hasSession("plain"));
    EXPECT_EQ(sendAll("plain"), 9);
    for (const auto& r : server.requests()) EXPECT_EQ(r.fields.count("session"), 0u) << r.path;
}

TEST_F(Sessions, TwoAcceptedLoginsLoadTheProfileTwiceWithoutAddingUp) {
    // Wired as the login screen does: "OK" -> name, account mode, profile load.
    int loaded = 0;
    replies.hooks().onLoginAccepted = [&](const std::string& name) {
        profile.usuario = name;
        profile.modo = PlayerProfile::kAccount;
        client.loadUserData(name, [&](const form::Values& v) { replies.dataOnLoader(v); });
    };
    replies.hooks().onProfileLoaded = [&] { ++loaded; };
    for (int tap = 0; tap < 2; ++tap) {
        client.validateUser("ana", "pwana",
                            [&](const form::Values& v) { replies.completeHandler("ana", v); });
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(server.requestsTo("getUserData.php").size(), 2u);
    EXPECT_EQ(profile.usuario, "ana");
    EXPECT_EQ(profile.score_total, 100);
    EXPECT_EQ(profile.fans, 50);
    EXPECT_EQ(profile.cash, 30);
    EXPECT_EQ(profile.items[1], Value("1"));
}

TEST_F(Sessions, NeitherPasswordNorTokenReachesTheLogOrTheRecord) {
    // Failures write developer lines; none may carry a secret.
    server.script("saveQuiz.php", {500, "writing=Ok"});
    login("ana", "pwana");
    sendAll("ana");
    bool done = false;
    client.uploadQuiz("ana", 2, [&](const form::Values&) { done = true; });
    ASSERT_TRUE(settle());
    EXPECT_FALSE(done);
    EXPECT_FALSE(log.lines().empty());
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("pwana"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-"), std::string::npos) << line;
    }
    EXPECT_EQ(record.writes, 0);
}

}  // namespace
}  // namespace gira::test
