// Scores the server proves: a score report carries its play's replay, which the server re-plays
// with the game's rhythm core; it stores the figures only when they are the reported ones, keeps
// each player's best play's replay for `getReplay.php`, refuses copies of accepted plays and
// plays reported faster than they can be played (spaced by the plays' claimed ends, kept in the
// store: across restarts and for every server on one database). Against every store.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "ProvedPlays.h"
#include "api/PlayCheck.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"

namespace gira::server::test {
namespace {

using ScoreProof = StoreTest;

ApiConfig verifying() {
    return ApiConfig{};  // the server's default: every report proved, the pace rule on
}

TEST_P(ScoreProof, EveryLevelsAutoplayedAndHandMadePlaysLandWithTheirFigures) {
    auto& s = start(verifying(), {}, true);
    for (int n = 1; n <= kLevelCount; ++n) {
        for (bool autoplay : {true, false}) {
            const MadePlay made = play(n, autoplay, 40u + static_cast<unsigned>(n));
            const Player p = newPlayer(s, "p" + std::to_string(n) + (autoplay ? "a" : "h"));
            openUpTo(p, n);
            const int64_t fansBefore = std::stoll(p.profile().at("fans"));
            ASSERT_EQ(
                p.send("saveScoreV2.php", report(key(n), made.figures, made.replay)).var("writing"),
                "Ok")
                << key(n) << (autoplay ? " autoplayed" : " by hand");
            const auto profile = p.profile();
            EXPECT_EQ(profile.at("score"), std::to_string(made.figures.score));
            EXPECT_EQ(profile.at("fans"), std::to_string(fansBefore + made.figures.fans));
            EXPECT_EQ(profile.at("cash"), std::to_string(made.figures.cash));
        }
        const auto ranking = s.post("loadGameDB.php", {{"lvl", key(n)}});
        const int best = std::max(play(n, true).figures.score,
                                  play(n, false, 40u + static_cast<unsigned>(n)).figures.score);
        EXPECT_EQ(ranking.var("score0"), std::to_string(best)) << key(n);
    }
}

// A report whose figures are not what its replay re-plays to is refused, storing nothing.
struct Edit {
    const char* name;
    int score, fans;
};

TEST_P(ScoreProof, AnyFigureEditedIsRefusedAndNothingIsStored) {
    auto& s = start(verifying(), {}, true);
    const MadePlay made = play(3, false, 9);
    int i = 0;
    for (const Edit& e : {Edit{"score+1", 1, 0}, Edit{"score-1", -1, 0}, Edit{"fans+1", 0, 1},
                          Edit{"fans-1", 0, -1}}) {
        const Player p = newPlayer(s, "edit" + std::to_string(i++));
        openUpTo(p, 3);
        PlayFigures edited = made.figures;
        edited.score += e.score;
        edited.fans += e.fans;
        EXPECT_EQ(p.send("saveScoreV2.php", report(key(3), edited, made.replay)).var("writing"),
                  "Error")
            << e.name;
        EXPECT_EQ(p.profile().at("score"), "0") << e.name;
    }
    EXPECT_EQ(s.post("loadGameDB.php", {{"lvl", key(3)}}).var("username0"), "<none>");
    // Another level's replay under this level's key, and text that is no replay.
    const Player p = newPlayer(s, "other");
    openUpTo(p, 3);
    const MadePlay level4 = play(4, true);
    EXPECT_EQ(
        p.send("saveScoreV2.php", report(key(3), level4.figures, level4.replay)).var("writing"),
        "Error");
    EXPECT_EQ(p.send("saveScoreV2.php", report(key(3), made.figures, "1.lvl3_1.x.")).var("writing"),
              "Error");
    EXPECT_EQ(p.send("saveScoreV2.php",
                     report(key(3), made.figures, made.replay + std::string(kMaxReplayChars, 'A')))
                  .var("writing"),
              "Error");
    EXPECT_EQ(p.profile().at("score"), "0");
}

TEST_P(ScoreProof, AReportWithoutAReplayIsRefusedUnlessUnverifiedScoresAreAllowed) {
    const MadePlay made = play(1, true);
    {
        auto& s = start(verifying(), {}, true);
        const Player p = newPlayer(s, "old");
        EXPECT_EQ(p.send("saveScoreV2.php", report(key(1), made.figures, "")).var("writing"),
                  "Error");
        EXPECT_EQ(s.post("saveScoreV2.php", report(key(1), made.figures, "", "1")).var("writing"),
                  "Error");  // a guest's too
        EXPECT_EQ(p.profile().at("score"), "0");
    }
    ApiConfig unverified;
    unverified.allowUnverifiedScores = true;
    auto& s = start(unverified, {}, true);
    const Player p = newPlayer(s, "older");
    EXPECT_EQ(p.send("saveScoreV2.php", report(key(1), {999, 1, 100}, "")).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveScoreV2.php", report(key(1), {500, 1, 100}, "")).var("writing"), "Ok")
        << "no pace rule";
    // A replay that is sent is still checked.
    PlayFigures wrong = made.figures;
    wrong.score += 5;
    EXPECT_EQ(p.send("saveScoreV2.php", report(key(1), wrong, made.replay)).var("writing"),
              "Error");
    EXPECT_EQ(p.profile().at("score"), "1499");
}

TEST_P(ScoreProof, ACopyOfAnAcceptedPlayIsRefusedUnderAnyNameOrProfile) {
    auto& s = start(verifying(), {}, true);
    const MadePlay made = play(2, false, 5);
    const Player ana = newPlayer(s, "ana");
    ASSERT_EQ(ana.send("saveScoreV2.php", report(key(2), made.figures, made.replay)).var("writing"),
              "Ok");
    const Player bea = newPlayer(s, "bea");
    EXPECT_EQ(bea.send("saveScoreV2.php", report(key(2), made.figures, made.replay)).var("writing"),
              "Error");
    EXPECT_EQ(
        s.post("saveScoreV2.php", report(key(2), made.figures, made.replay, "1")).var("writing"),
        "Error")
        << "nor as a guest";
    // The same taps claiming other achievements are still the same play.
    const MadePlay noAwards = play(2, false, 5, {});
    EXPECT_NE(noAwards.replay, made.replay);
    EXPECT_EQ(bea.send("saveScoreV2.php", report(key(2), noAwards.figures, noAwards.replay))
                  .var("writing"),
              "Error");
    EXPECT_EQ(bea.profile().at("score"), "0");
}

TEST_P(ScoreProof, APlayerReportsPlaysNoFasterThanTheyCanBePlayed) {
    auto& s = start(verifying(), {}, true);
    const Player p = newPlayer(s, "quick");
    const MadePlay first = play(1, false, 1);
    const MadePlay second = play(1, false, 2);
    form::Fields once = report(key(1), first.figures, first.replay);
    once.emplace_back("rid", "0123456789abcdef0123456789abcdef");
    ASSERT_EQ(p.send("saveScoreV2.php", once).var("writing"), "Ok");
    EXPECT_EQ(p.send("saveScoreV2.php", once).var("writing"), "Ok")
        << "a repeat of the same request gets its first answer";
    EXPECT_EQ(
        p.send("saveScoreV2.php", report(key(1), second.figures, second.replay)).var("writing"),
        "Error");
    EXPECT_EQ(p.profile().at("score"), std::to_string(first.figures.score));
    // Another player is not held up.
    const Player q = newPlayer(s, "other");
    EXPECT_EQ(
        q.send("saveScoreV2.php", report(key(1), second.figures, second.replay)).var("writing"),
        "Ok");
}

TEST_P(ScoreProof, TheMultiplierOfAGuitarTheAccountLacksIsRefused) {
    auto& s = start(verifying(), {}, true);
    const LevelInfo& l = levelTable()[0];
    const NoteChart& chart = charts()[0];
    Replay claim{std::string(l.key), chartDigest(chart), 5, {}, {}};
    ReplayProfileHost host(claim);
    LevelStage stage(l, chart, host);
    stage.setAutoplay(true);
    while (!stage.results()) stage.tickTree();
    const auto& r = *stage.results();
    const std::string text = encodeReplay(replayOf(stage, chart, host.getItems()));
    const Player p = newPlayer(s, "garage");
    EXPECT_EQ(
        p.send("saveScoreV2.php", report(key(1), {r.score, r.fans, r.cash}, text)).var("writing"),
        "Error");
}

TEST_P(ScoreProof, TheBestPlaysReplaysCanBeFetchedByRankingRow) {
    auto& s = start(verifying(), {}, true);
    std::vector<MadePlay> plays;
    for (unsigned seed : {11u, 12u, 13u}) plays.push_back(play(5, false, seed));
    for (size_t i = 0; i < plays.size(); ++i) {
        const Player p = newPlayer(s, "r" + std::to_string(i));
        openUpTo(p, 5);
        ASSERT_EQ(p.send("saveScoreV2.php", report(key(5), plays[i].figures, plays[i].replay))
                      .var("writing"),
                  "Ok");
    }
    const auto ranking = s.post("loadGameDB.php", {{"lvl", key(5)}});
    for (int row = 0; row < 3; ++row) {
        const auto reply =
            s.post("getReplay.php", {{"lvl", key(5)}, {"rank", std::to_string(row)}});
        ASSERT_EQ(reply.status, 200);
        const auto replay = decodeReplay(reply.var("replay"), charts());
        ASSERT_TRUE(replay) << row;
        const auto figures = replayFigures(*replay, charts()[4]);
        ASSERT_TRUE(figures);
        EXPECT_EQ(std::to_string(figures->score), ranking.var("score" + std::to_string(row)));
    }
    for (const form::Fields& none :
         {form::Fields{{"lvl", key(5)}, {"rank", "3"}},
          form::Fields{{"lvl", key(6)}, {"rank", "0"}},
          form::Fields{{"lvl", key(5)}, {"rank", "5"}},
          form::Fields{{"lvl", "total"}, {"rank", "0"}}, form::Fields{{"lvl", key(5)}}}) {
        const auto reply = s.post("getReplay.php", none);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "");
    }
}

// Plays of level 1 by hand that earn no achievement (so an account may report any number of
// them), each with its own taps.
std::vector<MadePlay> plainPlays(int count) {
    std::vector<MadePlay> out;
    for (int i = 0; i < count; ++i)
        out.push_back(play(1, false, 100u + static_cast<unsigned>(i), {}));
    return out;
}

// Whole seconds that cover level 1's length, with a second to spare.
int64_t levelOneGap() {
    return playLength(levelTable()[0]).count() / 1'000'000 + 2;
}

form::Fields kept(const MadePlay& m, int64_t ago) {
    form::Fields f = report(key(1), m.figures, m.replay);
    f.emplace_back("ago", std::to_string(ago));
    return f;
}

TEST_P(ScoreProof, PlaysKeptOnTheDeviceAndSentTogetherAreSpacedByTheirClaimedEnds) {
    auto& s = start(verifying(), {}, true);
    const Player p = newPlayer(s, "offline");
    const auto plays = plainPlays(4);
    const int64_t gap = levelOneGap();
    int64_t total = 0;
    // Three plays that really were a level apart, arriving at once, oldest first; then a live one.
    for (int i = 0; i < 4; ++i) {
        const int64_t ago = (3 - i) * gap;
        ASSERT_EQ(
            p.send("saveScoreV2.php", kept(plays[static_cast<size_t>(i)], ago)).var("writing"),
            "Ok")
            << "ago=" << ago;
        total += plays[static_cast<size_t>(i)].figures.score;
    }
    EXPECT_EQ(p.profile().at("score"), std::to_string(total));
}

// After a live play, claims whose ends the rule refuses (and fields it does not take): each is
// refused and stores nothing.
struct EarlyClaim {
    const char* name;
    std::string ago;  // in level-1 gaps when `gaps`, else the text sent
    bool gaps;
    double times;
};

TEST_P(ScoreProof, AClaimedEndTooCloseToOrBeforeTheLastAcceptedOneIsRefused) {
    auto& s = start(verifying(), {}, true);
    const Player p = newPlayer(s, "early");
    const auto plays = plainPlays(2);
    ASSERT_EQ(p.send("saveScoreV2.php", kept(plays[0], 0)).var("writing"), "Ok");
    const int64_t gap = levelOneGap();
    for (const EarlyClaim& c :
         {EarlyClaim{"live, at once", "", true, 0}, EarlyClaim{"half a level ago", "", true, 0.5},
          EarlyClaim{"ended before the last accepted play", "", true, 2},
          EarlyClaim{"ago above a week", "604801", false, 0},
          EarlyClaim{"ago negative", "-5", false, 0},
          EarlyClaim{"ago not a number", "soon", false, 0}}) {
        form::Fields f = report(key(1), plays[1].figures, plays[1].replay);
        f.emplace_back(
            "ago", c.gaps ? std::to_string(static_cast<int64_t>(c.times * static_cast<double>(gap)))
                          : c.ago);
        EXPECT_EQ(p.send("saveScoreV2.php", f).var("writing"), "Error") << c.name;
    }
    EXPECT_EQ(p.profile().at("score"), std::to_string(plays[0].figures.score));
    // The refusals kept nothing: the play is taken once its claimed end keeps the pace.
    ApiConfig unverified;
    unverified.allowUnverifiedScores = true;
    auto& free = start(unverified, {}, true);
    const Player again{&free, p.name, p.session};
    EXPECT_EQ(again.send("saveScoreV2.php", kept(plays[1], 0)).var("writing"), "Ok")
        << "without the rule, neither a copy nor too early";
}

TEST_P(ScoreProof, ARestartedServerKeepsThePace) {
    const auto plays = plainPlays(2);
    Player p;
    {
        auto& s = start(verifying(), {}, true);
        p = newPlayer(s, "restart");
        ASSERT_EQ(p.send("saveScoreV2.php", kept(plays[0], 0)).var("writing"), "Ok");
    }
    server.reset();
    db->reopen();
    auto& s = start(verifying(), {}, true);
    p.server = &s;
    EXPECT_EQ(p.send("saveScoreV2.php", kept(plays[1], 0)).var("writing"), "Error");
    EXPECT_EQ(p.send("saveScoreV2.php", kept(plays[1], levelOneGap() * 2)).var("writing"), "Error")
        << "nor an end claimed before the one kept";
    EXPECT_EQ(p.profile().at("score"), std::to_string(plays[0].figures.score));
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreProof, GIRA_ALL_STORES);

// Two servers on one PostgreSQL database hold one pace per account.
TEST(ScoreProofTwoServers, ThePaceIsSharedEvenWhenPlaysArriveThroughBothAtOnce) {
    auto db = TestStore::open("postgresql");
    if (!db) GTEST_SKIP() << "GIRA_TEST_PG is not set";
    auto second = openStore(db->location());
    TestServer a(db->store(), verifying(), {}, true);
    TestServer b(*second, verifying(), {}, true);
    const auto plays = plainPlays(8);
    const Player pa = newPlayer(a, "shared");
    const Player pb{&b, pa.name, pa.session};
    ASSERT_EQ(pa.send("saveScoreV2.php", kept(plays[0], 0)).var("writing"), "Ok");
    EXPECT_EQ(pb.send("saveScoreV2.php", kept(plays[1], 0)).var("writing"), "Error");
    // Another account, two plays at the same moment through each server: one of them is taken.
    const Player qa = newPlayer(a, "race");
    const Player qb{&b, qa.name, qa.session};
    for (size_t round = 0; round < 3; ++round) {
        const int64_t ago = static_cast<int64_t>(2 - round) * levelOneGap() * 3;
        auto one = std::async(std::launch::async, [&] {
            return qa.send("saveScoreV2.php", kept(plays[2 + 2 * round], ago)).var("writing");
        });
        auto two = std::async(std::launch::async, [&] {
            return qb.send("saveScoreV2.php", kept(plays[3 + 2 * round], ago)).var("writing");
        });
        const std::string x = one.get(), y = two.get();
        EXPECT_TRUE((x == "Ok") != (y == "Ok")) << "round " << round << ": " << x << " " << y;
    }
}

}  // namespace
}  // namespace gira::server::test
