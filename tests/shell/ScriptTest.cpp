#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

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

// Taps through the whole game at known distances from their notes' target moments: level 1's
// first red note is centred on its target at tick 246 (10250 ms into the level), its first green
// note at tick 299 (12458.33 ms). By then a second red note has passed unhit: two red notes in
// play, one hit.
TEST(Script, DumpShowsEachLanesTiming) {
    ShellFixture f;
    f.shell.start();
    f.out.str("");
    ASSERT_EQ(f.run("goto lvl1_1\nwait 10280\ntap botonRojo\nwait 2158\ntap botonVerde\ndump"), 0)
        << f.err.str();
    const std::string json = f.out.str();
    EXPECT_NE(
        json.find("\"timing\":[{\"lane\":\"Verde\",\"count\":1,\"meanMs\":-20.333,"
                  "\"spreadMs\":0,\"notes\":1,\"errorsUs\":[-20333]},{\"lane\":\"Roja\","
                  "\"count\":1,\"meanMs\":30,\"spreadMs\":0,\"notes\":2,\"errorsUs\":[30000]},"
                  "{\"lane\":\"Rosa\",\"count\":0,\"meanMs\":0,\"spreadMs\":0,\"notes\":0,"
                  "\"errorsUs\":[]}]"),
        std::string::npos)
        << json;
}

// A real-time loop stops a little past each moment it is asked for (its passes do not fall on
// the moment): a script's waits still count from its start, so the overshoots do not add up and
// each tap lands where written, late by at most one overshoot. Level 1's first red note is
// centred at 10250 ms, its first green at 12458.33 ms; the waits come in many small steps.
TEST(Script, WaitsCountFromTheScriptsStartHoweverFarTheLoopOvershoots) {
    std::string script = "goto lvl1_1\n";
    for (int i = 0; i < 257; ++i) script += "wait 40\n";  // 10280 ms
    script += "tap botonRojo\n";
    for (int i = 0; i < 166; ++i) script += "wait 13\n";  // 2158 ms
    script += "tap botonVerde\ndump";
    for (const TimeUs overshoot : {TimeUs{0}, millis(3), millis(11)}) {
        ShellFixture f;
        f.shell.start();
        f.hooks.advance = [&f, overshoot](TimeUs until) {
            const TimeUs to = until + overshoot;
            while (!f.scheduler.empty() && f.scheduler.nextTime() <= to) {
                const TimeUs next = f.scheduler.nextTime();
                f.clock.set(next);
                f.scheduler.runUntil(next);
            }
            f.clock.set(std::max(to, f.clock.now()));
            f.scheduler.runUntil(f.clock.now());
        };
        f.out.str("");
        ASSERT_EQ(f.run(script), 0) << f.err.str();
        const std::string json = f.out.str();
        const std::string verde = std::to_string(-20333 + overshoot);
        const std::string roja = std::to_string(30000 + overshoot);
        EXPECT_NE(json.find("\"lane\":\"Verde\",\"count\":1"), std::string::npos) << json;
        EXPECT_NE(json.find("\"errorsUs\":[" + verde + "]"), std::string::npos)
            << "overshoot " << overshoot << ": " << json;
        EXPECT_NE(json.find("\"errorsUs\":[" + roja + "]"), std::string::npos)
            << "overshoot " << overshoot << ": " << json;
    }
}

}  // namespace
}  // namespace gira

namespace gira {
namespace {

// A host that returns between frames runs the same script step by step: resume() stops at every
// wait until the game's time has come, and the run's output and end are those of a whole run.
TEST(Script, AStepwiseRunWaitsForTheGameAndEndsAsAWholeRun) {
    const std::string script =
        "wait 10000\ntap bEN\ntap bSinRegEN\ntype tUser Ana\ntap bPlayAsGuest\nticks 3\n"
        "dump\nwait 500\ndump\ntap bNowhere\ndump";
    ShellFixture whole;
    whole.shell.start();
    EXPECT_EQ(whole.run(script), 2);
    EXPECT_NE(whole.err.str().find("test:10: no control \"bNowhere\""), std::string::npos)
        << whole.err.str();

    ShellFixture f;
    f.shell.start();
    ScriptRunner runner(f.shell, f.clock, f.scheduler, f.hooks, f.out, f.err);
    runner.begin(script, "test");
    int pauses = 0;
    std::optional<int> status;
    while (!(status = runner.resume())) {
        ++pauses;
        ASSERT_LT(pauses, 1000);
        // The host's frame: 40 ms of game time pass.
        const TimeUs next = f.scheduler.now() + millis(40);
        f.clock.set(next);
        f.scheduler.runUntil(next);
        // Called again before its time has come, it runs nothing.
        if (f.scheduler.now() < millis(10000)) {
            EXPECT_FALSE(runner.resume());
            EXPECT_EQ(f.out.str(), "");
        }
    }
    EXPECT_EQ(*status, 2);
    EXPECT_GE(pauses, 250 + 2);  // 10 s, three ticks and 0.5 s in 40 ms frames
    EXPECT_EQ(f.err.str(), whole.err.str());
    // The same two dumps, taken at the same moments on the game's clock.
    const std::string out = f.out.str();
    EXPECT_EQ(out.size(), whole.out.str().size());
    EXPECT_NE(out.find("\"screen\":\"menu2\""), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

}  // namespace
}  // namespace gira
