// Request ids (`rid`): an account write that arrives twice with one id is applied once and both
// times answered alike; ids belong to one account; writes without one work as they always did.
// Against every store.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "protocol/FieldRules.h"

namespace gira::server::test {
namespace {

// A well-formed id made of one repeated digit: "aaaa...".
std::string id(char digit) {
    return std::string(kRequestIdDigits, digit);
}

form::Fields with(form::Fields fields, const std::string& rid) {
    fields.emplace_back("rid", rid);
    return fields;
}

const form::Fields kScore = {
    {"score", "900"}, {"fans", "12"}, {"cash", "100"}, {"modo", "0"}, {"lvl", "lvl1_1"}};

// Five plays of the first level: its fee five times, enough for the second guitar.
void earnCash(const Player& p) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(p.send("saveScoreV2.php", kScore).var("writing"), "Ok");
}

struct WriteCase {
    const char* what;
    const char* path;
    form::Fields fields;
};

const std::vector<WriteCase> kWrites = {
    {"score", "saveScoreV2.php", kScore},
    {"level", "saveLevelsV2.php", {{"lvl", "lvl1_2"}}},
    {"logro", "saveLogros.php", {{"logro", "4"}}},
    {"item", "saveItems.php", {{"itemName", "guitarra2"}, {"valuePrice", "500"}}},
    {"quiz", "saveQuiz.php", {{"fans", "100"}}},  // 40 above the fans earned
};

using RequestIds = StoreTest;

TEST_P(RequestIds, AWriteSentTwiceWithOneIdIsAppliedOnceAndAnsweredAlike) {
    auto& s = start();
    int n = 0;
    for (const auto& w : kWrites) {
        Player p = newPlayer(s, "twice" + std::to_string(n++));
        earnCash(p);
        const form::Values before = p.profile();

        Response first = p.send(w.path, with(w.fields, id('a')));
        EXPECT_EQ(first.status, 200) << w.what;
        EXPECT_EQ(first.var("writing"), "Ok") << w.what;
        const form::Values once = p.profile();
        EXPECT_NE(once, before) << w.what;

        Response again = p.send(w.path, with(w.fields, id('a')));
        EXPECT_EQ(again.status, first.status) << w.what;
        EXPECT_EQ(again.body, first.body) << w.what;
        EXPECT_EQ(p.profile(), once) << w.what;
    }
}

TEST_P(RequestIds, AMalformedIdIsRefusedAndAppliesNothing) {
    auto& s = start();
    Player p = newPlayer(s, "malformed");
    earnCash(p);
    const form::Values before = p.profile();
    const std::vector<std::string> bad = {
        "",
        std::string(kRequestIdDigits - 1, 'a'),
        std::string(kRequestIdDigits + 1, 'a'),
        std::string(kRequestIdDigits, 'A'),
        std::string(kRequestIdDigits, 'g'),
        std::string(kRequestIdDigits - 1, 'a') + " ",
        std::string(kRequestIdDigits - 2, 'a') + "%00",
    };
    for (const auto& w : kWrites) {
        for (const auto& rid : bad) {
            Response r = p.send(w.path, with(w.fields, rid));
            EXPECT_EQ(r.status, 200) << w.what << " rid=" << rid;
            EXPECT_EQ(r.var("writing"), "Error") << w.what << " rid=" << rid;
        }
    }
    EXPECT_EQ(p.profile(), before);
}

TEST_P(RequestIds, ARepeatGetsTheFirstReplyWhateverItCarriesAndWhateverChangedSince) {
    auto& s = start();
    Player p = newPlayer(s, "first");
    // A purchase the stored cash cannot pay; then the cash comes; the same id again is still
    // the refused purchase.
    const form::Fields buy = {{"itemName", "guitarra2"}, {"valuePrice", "500"}};
    EXPECT_EQ(p.send("saveItems.php", with(buy, id('b'))).var("writing"), "Error");
    earnCash(p);
    EXPECT_EQ(p.send("saveItems.php", with(buy, id('b'))).var("writing"), "Error");
    EXPECT_EQ(p.profile().at("guitarra2"), "0");
    EXPECT_EQ(p.profile().at("cash"), "500");
    EXPECT_EQ(p.send("saveItems.php", with(buy, id('c'))).var("writing"), "Ok");
    EXPECT_EQ(p.profile().at("guitarra2"), "1");

    // An id is the account's, whatever the path: another write under a used id is not applied.
    EXPECT_EQ(p.send("saveLevelsV2.php", with({{"lvl", "lvl1_2"}}, id('d'))).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveLogros.php", with({{"logro", "4"}}, id('d'))).var("writing"), "Ok");
    EXPECT_EQ(p.profile().at("logro4"), "0");
}

struct RepeatCase {
    const char* what;
    std::string firstId;  // "" for none
    std::string secondId;
};

TEST_P(RequestIds, WritesWithoutIdsOrWithNewOnesAreEachApplied) {
    auto& s = start();
    const std::vector<RepeatCase> cases = {
        {"no ids", "", ""},
        {"two ids", id('1'), id('2')},
        {"an id, then none", id('3'), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        Player p = newPlayer(s, "each" + std::to_string(n++));
        for (const auto& rid : {c.firstId, c.secondId}) {
            auto fields = rid.empty() ? kScore : with(kScore, rid);
            EXPECT_EQ(p.send("saveScoreV2.php", fields).var("writing"), "Ok") << c.what;
        }
        const auto profile = p.profile();
        EXPECT_EQ(profile.at("score"), "1800") << c.what;
        EXPECT_EQ(profile.at("fans"), "24") << c.what;
        EXPECT_EQ(profile.at("cash"), "200") << c.what;
    }
}

TEST_P(RequestIds, OneIdFromTwoAccountsIsTwoWrites) {
    auto& s = start();
    Player ana = newPlayer(s, "ana");
    Player bo = newPlayer(s, "bo");
    EXPECT_EQ(ana.send("saveScoreV2.php", with(kScore, id('e'))).var("writing"), "Ok");
    EXPECT_EQ(bo.send("saveScoreV2.php", with(kScore, id('e'))).var("writing"), "Ok");
    EXPECT_EQ(bo.send("saveScoreV2.php", with(kScore, id('e'))).var("writing"), "Ok");
    EXPECT_EQ(ana.profile().at("fans"), "12");
    EXPECT_EQ(bo.profile().at("fans"), "12");
}

TEST_P(RequestIds, RepeatsArrivingTogetherApplyOnce) {
    auto& s = start();
    Player p = newPlayer(s, "together");
    constexpr int kCopies = 8;
    std::vector<Response> replies(kCopies);
    std::vector<std::thread> senders;
    for (int i = 0; i < kCopies; ++i) {
        senders.emplace_back([&, i] {
            replies[static_cast<size_t>(i)] = p.send("saveScoreV2.php", with(kScore, id('f')));
        });
    }
    for (auto& t : senders) t.join();
    for (const auto& r : replies) {
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, replies[0].body);
    }
    EXPECT_EQ(replies[0].var("writing"), "Ok");
    EXPECT_EQ(p.profile().at("fans"), "12");
}

// Writes of one account with different ids, arriving together, take turns on the account:
// each is applied and answered, none is lost to two of them waiting on each other.
TEST_P(RequestIds, WritesWithDifferentIdsArrivingTogetherAreEachApplied) {
    auto& s = start();
    Player p = newPlayer(s, "crowd");
    constexpr int kSenders = 8;
    constexpr int kRounds = 6;
    std::vector<std::string> answers(kSenders * kRounds);
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                const int n = i * kRounds + round;
                std::string rid = std::to_string(n);
                rid.insert(0, kRequestIdDigits - rid.size(), '0');
                // Levels take the account's row as a bounded write does; quiz fans do not.
                const bool level = n % 2 == 0;
                answers[static_cast<size_t>(n)] =
                    p.send(level ? "saveLevelsV2.php" : "saveQuiz.php",
                           with(level ? form::Fields{{"lvl", "lvl1_1"}}
                                      : form::Fields{{"fans", "40"}},
                                rid))
                        .var("writing");
            }
        });
    }
    for (auto& t : senders) t.join();
    for (size_t n = 0; n < answers.size(); ++n) EXPECT_EQ(answers[n], "Ok") << n;
}

// The store keeps ids a day, whatever the clock says when a request comes.
TEST_P(RequestIds, IdsAreKeptADayThenForgotten) {
    auto& s = start();
    newPlayer(s, "kept");
    newPlayer(s, "other");
    Store& store = db->store();
    constexpr int64_t t0 = 1'000'000;
    auto as = [](const char* name, int64_t now, std::optional<std::string> rid) {
        Caller c;
        c.nameKey = name;
        c.now = now;
        c.requestId = std::move(rid);
        return c;
    };
    auto fans = [&] {
        Profile p;
        EXPECT_EQ(store.loadProfile(as("kept", t0, std::nullopt), p), Outcome::Ok);
        return p.fans;
    };
    ASSERT_EQ(store.saveQuizFans(as("kept", t0, id('7')), 40), Outcome::Ok);
    EXPECT_EQ(fans(), 40);
    // Within the day: the repeat changes nothing.
    ASSERT_EQ(store.saveQuizFans(as("kept", t0 + kRequestIdKeepSeconds - 1, id('7')), 80),
              Outcome::Ok);
    EXPECT_EQ(fans(), 40);
    // Past it: the id is forgotten and the write applied.
    ASSERT_EQ(store.saveQuizFans(as("kept", t0 + kRequestIdKeepSeconds + 1, id('7')), 80),
              Outcome::Ok);
    EXPECT_EQ(fans(), 80);

    // Another player's login forgets every account's old ids, not only its own.
    ASSERT_EQ(store.saveQuizFans(as("kept", t0, id('8')), 120), Outcome::Ok);
    EXPECT_EQ(fans(), 120);
    auto other = store.credentials("other");
    ASSERT_TRUE(other.has_value());
    store.addSession(other->playerId, "some-token-hash", t0 + 2 * kRequestIdKeepSeconds,
                     t0 + kRequestIdKeepSeconds + 1);
    ASSERT_EQ(store.saveQuizFans(as("kept", t0 + 1, id('8')), 160), Outcome::Ok);
    EXPECT_EQ(fans(), 160);
}

INSTANTIATE_TEST_SUITE_P(Stores, RequestIds, GIRA_ALL_STORES);

}  // namespace
}  // namespace gira::server::test
