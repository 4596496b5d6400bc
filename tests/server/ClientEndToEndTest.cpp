// The game's own server client against the real server on loopback: registration, login with a
// session, the profile load, the reports of a level, a refused purchase and the ranking.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Harness.h"
#include "net/GameServerClient.h"
#include "net/ServerReplies.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/headless/MemoryRecord.h"
#include "profile/PlayerProfile.h"

namespace gira::server::test {
namespace {

class ClientEndToEnd : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped()) return;
        start();
        client = std::make_unique<GameServerClient>(
            http, "http://127.0.0.1:" + std::to_string(server->port()),
            [this] { return profile.modo; }, nullptr, &log);
        hooks.onLoginAccepted = [this](const std::string& name) {
            // What the login screen does on "OK": account mode, then the profile load.
            profile.putUser(name);
            profile.setModo(PlayerProfile::kAccount);
            client->loadUserData(name, [this](const form::Values& v) { replies.dataOnLoader(v); });
        };
        hooks.onLoginRefused = [this] { ++refused; };
        hooks.onProfileLoaded = [this] { ++loaded; };
        hooks.onRegistration = [this](RegistrationReply r) { registration = r; };
        hooks.onRanking = [this](const RankingRows& rows) { ranking = rows; };
        replies.hooks() = hooks;
    }
    // Drives the exchanges until none is in flight.
    void settle() { test::settle(http); }
    void login(const std::string& name, const std::string& pass) {
        client->validateUser(
            name, pass, [this, name](const form::Values& v) { replies.completeHandler(name, v); });
        settle();
        settle();  // the profile load that the accepted login sends
    }

    CurlHttpClient http;
    MemoryRecord record;
    GuestStore store{record};
    PlayerProfile profile{store};
    MemoryDebugLog log;
    ServerHooks hooks;
    ServerReplies replies{profile, log, ServerHooks{}};
    std::unique_ptr<GameServerClient> client;
    std::optional<RegistrationReply> registration;
    RankingRows ranking;
    int refused = 0;
    int loaded = 0;
};

TEST_P(ClientEndToEnd, AccountCareerThroughTheGamesOwnClient) {
    const std::string name = "Ana Ñ'; DROP TABLE players;--";
    client->reg(name, "sé cret&=+", "ana@example.com",
                [this](const form::Values& v) { replies.controlReg(v); });
    settle();
    ASSERT_EQ(registration, RegistrationReply::Ok);
    client->reg(name, "other", "other@example.com",
                [this](const form::Values& v) { replies.controlReg(v); });
    settle();
    EXPECT_EQ(registration, RegistrationReply::UserUsado);

    login(name, "wrong");
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(client->hasSession(name));
    login(name, "sé cret&=+");
    ASSERT_EQ(loaded, 1);
    EXPECT_TRUE(client->hasSession(name));
    EXPECT_EQ(profile.usuario, name);
    EXPECT_EQ(profile.score_total, 0);
    EXPECT_EQ(profile.items[0], Value("1"));
    EXPECT_EQ(profile.levels[0], Value("0"));

    // A level's reports, in their order, then a purchase the stored cash cannot pay.
    auto logged = [this](const char* what) {
        return [this, what](const form::Values& v) {
            if (std::string(what) == "logro") replies.dataOnSaveLogro(v);
            if (std::string(what) == "level") replies.dataOnSaveLevel(v);
            if (std::string(what) == "score") replies.dataOnSaveScore(v);
            if (std::string(what) == "item") replies.dataOnSaveItem(v);
        };
    };
    client->uploadLogros(name, 1, logged("logro"));
    client->uploadLevel(name, "lvl1_1", logged("level"));
    client->uploadScore(name, 560, 197, 100, 0, "lvl1_1", logged("score"));
    settle();
    EXPECT_TRUE(log.contains("writing logros ok"));
    EXPECT_TRUE(log.contains("writing levels ok"));
    EXPECT_TRUE(log.contains("writing score ok"));
    client->uploadItem(name, "guitarra2", 500, logged("item"));
    settle();
    EXPECT_TRUE(log.contains("Error"));

    // The next profile load brings the server's totals back.
    client->loadUserData(name, [this](const form::Values& v) { replies.dataOnLoader(v); });
    settle();
    EXPECT_EQ(profile.score_total, 560);
    EXPECT_EQ(profile.fans, 197);
    EXPECT_EQ(profile.cash, 100);
    EXPECT_EQ(profile.levels[0], Value("1"));
    EXPECT_EQ(profile.logros[0], Value("1"));
    EXPECT_EQ(profile.items[1], Value("0"));

    // A guest's report never touches the account, whatever name it carries.
    profile.setModo(PlayerProfile::kGuest);
    client->uploadScore(name, 9000, 500, 100, 1, "lvl1_1", logged("score"));
    settle();
    client->loadRanking("lvl1_1", [this](const form::Values& v) { replies.listado(v); });
    settle();
    ASSERT_TRUE(ranking[0].name.has_value());
    EXPECT_EQ(*ranking[0].name, name);
    EXPECT_EQ(ranking[0].score.value_or(""), "560");
    EXPECT_FALSE(ranking[1].name.has_value());
}

TEST_P(ClientEndToEnd, AccountRequestsWithoutASessionRunNoHandler) {
    newPlayer(*server, "bea");
    profile.setModo(PlayerProfile::kAccount);
    int handled = 0;
    client->uploadScore("bea", 50, 60, 100, 0, "lvl1_1", [&](const form::Values&) { ++handled; });
    client->loadUserData("bea", [&](const form::Values&) { ++handled; });
    settle();
    EXPECT_EQ(handled, 0);  // 401: a failed exchange
}

TEST_P(ClientEndToEnd, AWriteThatArrivesTwiceCountsOnce) {
    // What a transport or a proxy that re-sends would cause: the client gives two sends of one
    // report the same id, and the server keeps the first alone.
    client = std::make_unique<GameServerClient>(
        http, "http://127.0.0.1:" + std::to_string(server->port()), [this] { return profile.modo; },
        nullptr, &log, [] { return std::string("0123456789abcdef0123456789abcdef"); });
    newPlayer(*server, "cai");
    login("cai", "pw-cai");
    ASSERT_EQ(loaded, 1);
    std::vector<std::string> answers;
    for (int i = 0; i < 2; ++i) {
        client->uploadScore("cai", 560, 197, 100, 0, "lvl1_1",
                            [&](const form::Values& v) { answers.push_back(v.at("writing")); });
    }
    settle();
    EXPECT_EQ(answers, (std::vector<std::string>{"Ok", "Ok"}));
    client->loadUserData("cai", [this](const form::Values& v) { replies.dataOnLoader(v); });
    settle();
    EXPECT_EQ(profile.score_total, 560);
    EXPECT_EQ(profile.fans, 197);
    EXPECT_EQ(profile.cash, 100);
}

INSTANTIATE_TEST_SUITE_P(Stores, ClientEndToEnd, GIRA_ALL_STORES);

}  // namespace
}  // namespace gira::server::test
