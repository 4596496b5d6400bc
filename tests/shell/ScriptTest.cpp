#include <gtest/gtest.h>

#include "support/ShellFixture.h"

namespace gira {
namespace {

using testing::ShellFixture;

TEST(Script, DumpShowsScreenLanguageTypedProfileAndNestedControls) {
    ShellFixture f;
    f.startAsGuest("Ana \"la\" Mora");
    f.shell.profile().items[1] = Value(1.0);
    f.out.str("");
    ASSERT_EQ(f.run("dump"), 0);
    const std::string json = f.out.str();
    EXPECT_NE(json.find("\"screen\":\"menu2\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"idioma\":\"ES\""), std::string::npos);
    EXPECT_NE(json.find("\"usuario\":\"Ana \\\"la\\\" Mora\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"items\":[\"1\",1,\"0\",\"0\",\"0\"]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"mPizarra\":{\"visible\":true,\"frame\":1,\"label\":\"ES\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"mPizarra.ES\":{\"visible\":true}"), std::string::npos);
    EXPECT_EQ(json.find('\n'), json.size() - 1);  // one line
}

TEST(Script, BadLinesStopTheRunNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case c : {Case{"wait 10\nfrobnicate", "test:2: unknown command"},
                         Case{"# comment\n\ntap bNowhere", "test:3: no control \"bNowhere\""},
                         Case{"wait soon", "test:1: wait takes milliseconds"},
                         Case{"goto nowhere", "test:1: no screen"}}) {
        ShellFixture f;
        f.startToMenu1();
        EXPECT_EQ(f.run(c.script), 2) << c.script;
        EXPECT_NE(f.err.str().find(c.message), std::string::npos) << f.err.str();
    }
}

TEST(Script, TappingAHiddenControlIsAnError) {
    ShellFixture f;
    f.startToMenu1("ES");
    EXPECT_EQ(f.run("tap bSinRegEN"), 2);
}

TEST(Script, TypeTakesTheRestOfTheLineVerbatimAndMayBeEmpty) {
    ShellFixture f;
    f.startToMenu1();
    f.run("tap bConReg\ntype tPass  a#b  c \ntype tUser");
    EXPECT_EQ(f.text("tPass"), " a#b  c ");
    EXPECT_EQ(f.text("tUser"), "");
}

TEST(Script, TicksAdvanceExactlyThatManyDisplayTicks) {
    ShellFixture f;
    f.startToMenu1();
    const auto before = f.shell.ticker().count();
    f.run("ticks 24");
    EXPECT_EQ(f.shell.ticker().count() - before, 24);
}

// A test's goto during the preload or a splash stays where it went: the start sequence's own
// timing must not carry the game on from there (to the next frame, the next level).
TEST(Script, GotoDuringTheStartSequenceStaysPut) {
    struct Case {
        const char* before;  // how far into the start sequence
        const char* target;
    };
    for (const Case& c : {Case{"", "lvl1_1"}, Case{"ticks 1", "menu1"}, Case{"wait 1000", "tour"},
                          Case{"wait 4000", "lvl2_3"}, Case{"wait 7000", "info"}}) {
        ShellFixture f;
        f.shell.start();
        ASSERT_EQ(f.run(c.before), 0);
        ASSERT_EQ(f.run(std::string("goto ") + c.target), 0);
        f.run("wait 12000");
        EXPECT_EQ(f.screen(), c.target) << c.before;
    }
}

TEST(Script, GotoALevelAtTheStartPlaysThatLevel) {
    ShellFixture f;
    f.shell.start();
    f.out.str("");
    ASSERT_EQ(f.run("goto lvl1_1\nautoplay on\nticks 2561\ndump"), 0);
    const std::string json = f.out.str();
    EXPECT_NE(json.find("\"screen\":\"lvl1_1\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"stage\":{\"frame\":2562,\"puntuacion\":560,\"porcentaje\":1.22,"
                        "\"cuentaFallos\":0"),
              std::string::npos)
        << json;
}

}  // namespace
}  // namespace gira
