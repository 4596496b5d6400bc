/*
 * The rankings are driven as a player would, by scripted taps, with each request held until the
 * test answers it. A test opens the menu as a guest and taps a ranking, which sends a request; it
 * then answers that request by its index and runs "net" before it reads the rows or messages. The
 * request list grows over the whole life of a fixture, so an index counts from its start and not
 * from the current screen.
 */
#include <gtest/gtest.h>

#include "protocol/FormCodec.h"
#include "rhythm/Replay.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

// A guest on the rankings.
struct Ranking {
    // Each Ranking has a shell and request list of its own, so a loop over cases can begin each
    // one afresh at index 0.
    ShellFixture f;
    // Must come before any tap on a ranking. The language also decides the button names used
    // later: bLevel3 in English is bNivel3 in Spanish.
    void toRankingMenu(const std::string& idioma = "EN") {
        f.startAsGuest("Ana", idioma);
        f.run("tap bAmpli\ntap bRanking");
    }
    // Checks every request so far, not just the last, so it does not suit a test that also asks
    // for another page such as getReplay.php.
    std::vector<std::string> levelsAsked() const {
        std::vector<std::string> out;
        for (const auto& r : f.scriptedHttp.requests) {
            EXPECT_NE(r.url.find("loadGameDB.php"), std::string::npos) << r.url;
            const auto fields = form::decode(r.body);
            EXPECT_EQ(fields.size(), 1u) << r.body;  // `lvl` only: no user name
            out.push_back(fields.count("lvl") ? fields.at("lvl") : "<none>");
        }
        return out;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int k = 0; k < 5; ++k) {
            out.push_back(f.text("Username" + std::to_string(k)) + "|" +
                          f.text("Score" + std::to_string(k)));
        }
        return out;
    }
    // Puts known text in all the rows, so that a field the reply left alone ("n" or "s") can be
    // told from one it emptied. The ranking screen must be showing, because the fields are looked
    // up on the current one.
    void mark() {
        for (int k = 0; k < 5; ++k) {
            f.shell.screen().findAs<TextField>("Username" + std::to_string(k))->text = "n";
            f.shell.screen().findAs<TextField>("Score" + std::to_string(k))->text = "s";
        }
    }
};

// Joins the helpers to the test class, so a test can call them directly and still make further
// Ranking objects.
struct RankingFixture : ::testing::Test, Ranking {};

TEST_F(RankingFixture, EveryEntrySendsTheChosenRankingAndAGuestMayAsk) {
    toRankingMenu("EN");
    // The number on a button is not the name sent: bLevel7 asks for lvl2_3, and bNivel3 below for
    // lvl2_1.
    f.run("tap bLevel7\ntap bVolver\ntap bTotal\ntap bVolver\ntap bLevel1\ntap bVolver");
    EXPECT_EQ(levelsAsked(), (std::vector<std::string>{"lvl2_3", "total", "lvl1_1"}));
    Ranking es;
    es.toRankingMenu("ES");
    es.f.run("tap bNivel3");
    EXPECT_EQ(es.levelsAsked(), (std::vector<std::string>{"lvl2_1"}));
}

TEST_F(RankingFixture, SameChoiceTwiceSendsTwoRequests) {
    toRankingMenu();
    f.run("tap bTotal\ntap bVolver\ntap bTotal");
    // An earlier request for the same ranking does not spare the second one.
    EXPECT_EQ(levelsAsked(), (std::vector<std::string>{"total", "total"}));
    // Entering "ranking" by itself sends what `lev` holds.
    f.shell.shared().lev = "lvl3_2";
    f.shell.gotoScreen(screen::kRanking);
    EXPECT_EQ(levelsAsked().back(), "lvl3_2");
}

TEST(RankingReply, ReplyFillsTheRowsInTheServersOrderAndLeavesMissingFields) {
    struct Case {
        const char* body;
        std::vector<std::string> expected;
    };
    // Scores 10, 900, 5 stay in that order, so the rows are not sorted here. A missing score1
    // leaves "s", while an empty username0 is a value and clears the name, giving "|0". A lone
    // score4 fills only its half of the row, and an unknown field is ignored.
    const std::vector<Case> cases = {
        {"username0=Zoe&score0=10&username1=Ana&score1=900&username2=Bo&score2=5",
         {"Zoe|10", "Ana|900", "Bo|5", "n|s", "n|s"}},
        {"username0=a&score0=1&username1=b&username2=c&score2=3&username3=d&score3=4&"
         "username4=e&score4=5",
         {"a|1", "b|s", "c|3", "d|4", "e|5"}},
        {"username0=&score0=0&score4=7&other=x", {"|0", "n|s", "n|s", "n|s", "n|7"}},
        {"", {"n|s", "n|s", "n|s", "n|s", "n|s"}},
    };
    for (const auto& c : cases) {
        Ranking r;
        r.toRankingMenu("ES");
        r.f.run("tap bTotal");
        // After the tap, because the rows belong to the screen it opens, and before the answer,
        // which would otherwise be overwritten.
        r.mark();
        r.f.scriptedHttp.answer(0, c.body);
        r.f.run("net");
        EXPECT_EQ(r.rows(), c.expected) << c.body;
    }
}

TEST_F(RankingFixture, BackWorksAtOnceAndALateReplyFillsNoOtherRanking) {
    toRankingMenu();
    f.run("tap bLevel2");
    EXPECT_TRUE(rows() == std::vector<std::string>(5, "|"));  // nothing before the reply
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "menuRanking");
    f.run("tap bLevel3");
    // Request 0 was for level 2, whose screen has been left; level 3's own request is number 1 and
    // still open.
    f.scriptedHttp.answer(0, "username0=old&score0=1");
    f.run("net");
    EXPECT_EQ(rows()[0], "|");
    f.scriptedHttp.answer(1, "username0=new&score0=2");
    f.run("net");
    EXPECT_EQ(rows()[0], "new|2");
}

TEST_F(RankingFixture, NoReplyKeepsTheRowsAndTheBackButtonWorks) {
    toRankingMenu();
    f.run("tap bTotal");
    mark();
    // A default HttpResult is a request that failed, unlike an empty body, which is a reply with
    // no rows.
    f.scriptedHttp.requests[0].done(HttpResult{});
    f.run("net\nwait 2000");
    EXPECT_EQ(rows(), std::vector<std::string>(5, "n|s"));
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "menuRanking");
}

struct TitleCase {
    const char* idioma;
    const char* button;
    const char* title;
    const char* subtitle;
};

class RankingTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(RankingTitle, NamesTheLevelOrTheOverallRanking) {
    const TitleCase& c = GetParam();
    Ranking r;
    r.toRankingMenu(c.idioma);
    ASSERT_EQ(r.f.run(std::string("tap ") + c.button), 0);
    EXPECT_EQ(r.f.text("tTitulo"), c.title);
    EXPECT_EQ(r.f.text("tSubtitulo"), c.subtitle);
}

// Test names join language and button, as in "ESbNivel1"; the pair must be unique, since bTotal
// appears in both languages.
INSTANTIATE_TEST_SUITE_P(
    Rankings, RankingTitle,
    ::testing::Values(TitleCase{"ES", "bNivel1", "Nivel 1", "Sibaris \u00b7 Somos"},
                      TitleCase{"EN", "bLevel1", "Level 1", "Sibaris \u00b7 Somos"},
                      TitleCase{"EN", "bLevel7", "Level 7", "Abraxaz \u00b7 Seee"},
                      TitleCase{"ES", "bTotal", "General", "Todos los niveles"},
                      TitleCase{"EN", "bTotal", "Overall", "All levels"}),
    [](const auto& info) { return std::string(info.param.idioma) + info.param.button; });

TEST(RankingStates, EmptyOfflineAndRetryInBothLanguages) {
    struct Case {
        const char* idioma;
        const char* empty;
        const char* offline;
    };
    for (const Case c :
         {Case{"ES", "las partidas como invitado no punt\u00faan",
               "No se ha podido cargar la clasificaci\u00f3n"},
          Case{"EN", "guest plays are not ranked", "The ranking could not be loaded"}}) {
        Ranking r;
        r.toRankingMenu(c.idioma);
        r.f.run("tap bTotal");
        // While the request is still open there is nothing to retry.
        EXPECT_FALSE(r.f.shown("bReintentar"));
        // No connection: the message and a retry, which asks again.
        r.f.scriptedHttp.requests[0].done(HttpResult{});
        r.f.run("net");
        EXPECT_NE(r.f.text("tEstado").find(c.offline), std::string::npos) << r.f.text("tEstado");
        ASSERT_TRUE(r.f.shown("bReintentar"));
        ASSERT_EQ(r.f.run("tap bReintentar"), 0);
        ASSERT_EQ(r.levelsAsked(), (std::vector<std::string>{"total", "total"}));
        // The button goes away with the tap, before the second reply is in.
        EXPECT_FALSE(r.f.shown("bReintentar"));
        // An empty ranking says who appears there.
        r.f.scriptedHttp.answer(1, "");
        r.f.run("net");
        EXPECT_NE(r.f.text("tEstado").find(c.empty), std::string::npos) << r.f.text("tEstado");
        EXPECT_FALSE(r.f.shown("Username0") || r.f.shown("Puesto0"));
    }
}

TEST_F(RankingFixture, RowsCarryTheirPlaceAndOnlyAnAccountsOwnRowIsMarked) {
    struct Case {
        int modo;  // 0 account, 1 guest
        const char* user;
        int marked;  // the row marked, -1 for none
    };
    // Ana's account is in the second row, index 1. A guest of the same name gets no mark, and
    // neither does an account missing from the reply.
    for (const Case c : {Case{0, "Ana", 1}, Case{1, "Ana", -1}, Case{0, "Eva", -1}}) {
        Ranking r;
        r.toRankingMenu("EN");
        // The start above made a guest, so the account cases are set by hand before the ranking
        // opens.
        r.f.shell.profile().modo = c.modo;
        r.f.shell.profile().usuario = c.user;
        r.f.run("tap bLevel2");
        r.f.scriptedHttp.answer(0, "username0=Zoe&score0=900&username1=Ana&score1=10");
        r.f.run("net");
        EXPECT_TRUE(r.f.shown("Puesto0") && r.f.shown("Puesto1"));
        EXPECT_FALSE(r.f.shown("Puesto2"));
        EXPECT_FALSE(r.f.shown("tEstado"));
        ASSERT_EQ(r.f.shown("mPropia"), c.marked >= 0) << c.user;
        if (c.marked >= 0) {
            const Box own = r.f.shell.screen().find("mPropia")->box;
            const Box row = r.f.shell.screen().find("Username1")->box;
            // A point just inside the name's left edge at half its height: the mark must lie on
            // that row, not merely be shown.
            EXPECT_TRUE(own.contains(row.x + 1, row.y + row.h / 2));
        }
    }
}

TEST_F(RankingFixture, ATappedRowIsWatchedAndItsResultsLeadBackToTheRanking) {
    // A play of level 1 to watch: autoplayed, its replay kept.
    f.startAsGuest("Ana", "EN");
    f.run("goto lvl1_1\nautoplay on\nticks 2700\nautoplay off");
    ASSERT_TRUE(f.rooms.lastReplay().has_value());
    // The encoded text is what the server's `replay` field will carry further down.
    const std::string replay = encodeReplay(*f.rooms.lastReplay());
    f.run("goto menuRanking\ntap bLevel1");
    // The list may already hold requests from before this ranking, so the indexes below count from
    // its size: asked - 1 is the ranking itself, asked the first replay, asked + 1 the second.
    const std::size_t asked = f.scriptedHttp.requests.size();
    f.scriptedHttp.answer(asked - 1, "username0=Zoe&score0=900&username1=Ana&score1=10");
    f.run("net");
    // A reply that holds no replay: the row stays, and says so.
    ASSERT_EQ(f.run("tap bVer1"), 0);
    ASSERT_EQ(f.scriptedHttp.requests.size(), asked + 1);
    const auto& ask = f.scriptedHttp.requests.back();
    EXPECT_NE(ask.url.find("getReplay.php"), std::string::npos);
    // The rank sent counts from 0 like the row names, so bVer1 sends 1.
    EXPECT_EQ(form::decode(ask.body), (form::Values{{"lvl", "lvl1_1"}, {"rank", "1"}}));
    f.scriptedHttp.answer(asked, "");
    f.run("net");
    EXPECT_EQ(f.screen(), "ranking");
    EXPECT_EQ(f.text("tEstado"), "This play cannot be watched.");
    // A replay: the level plays it, and its results lead back.
    const double fansBefore = f.shell.profile().fans;
    ASSERT_EQ(f.run("tap bVer0"), 0);
    f.scriptedHttp.answer(asked + 1, form::encode({{"replay", replay}}));
    f.run("net");
    EXPECT_EQ(f.screen(), "lvl1_1");
    f.run("ticks 2700");
    EXPECT_EQ(f.shell.profile().fans, fansBefore);  // watching pays nothing
    ASSERT_EQ(f.run("tap bVolver"), 0);
    EXPECT_EQ(f.screen(), "ranking");
    // The title shows that it is the same level's ranking that comes back.
    EXPECT_EQ(f.text("tTitulo"), "Level 1");
}

}  // namespace
}  // namespace gira
