// What an account's proved play may claim: its level open for the account by the tour's rules,
// achievements' fans paid once; plays whose taps nearly are an accepted play's are copies; a
// replay file's line end; and the one log line that names each refusal. Against every store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Harness.h"
#include "ProvedPlays.h"
#include "store/NearTaps.h"

namespace gira::server::test {
namespace {

// Everything written to stderr (the server's request log) while it lives goes to a file.
class StderrLog {
  public:
    StderrLog() : path_(freshDir() + "/stderr.log") {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrLog() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

    // The lines holding `text`, once more than `seen` are there (a request's line is written
    // just after its reply went out) or 5 s have passed.
    std::vector<std::string> linesWith(const std::string& text, size_t seen = 0) const {
        std::vector<std::string> found;
        for (int i = 0; i < 100 && found.size() <= seen; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            found.clear();
            std::ifstream in(path_);
            for (std::string line; std::getline(in, line);) {
                if (line.find(text) != std::string::npos) found.push_back(line);
            }
        }
        return found;
    }
    size_t count(const std::string& text) const {
        std::ifstream in(path_);
        size_t n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
        return n;
    }
    std::string all() const {
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string path_;
    int saved_ = -1;
};

// The log line of a refused score report: its path, status 200, the outcome and the reason.
std::string refusedLine(const std::string& file, const std::string& reason) {
    return " " + file + " 200 error:" + reason + " ";
}

class ClaimBounds : public StoreTest {
  protected:
    // Pace rule off (so one account may report plays back to back); every replay sent is
    // still proved and bounded.
    TestServer& startLogging(bool verify = false) { return start({}, {}, verify, true); }
};

// Raises `p`'s fans to `want` with quiz reports (40 a report).
void fansTo(const Player& p, int want) {
    for (int i = 0; i < 60 && std::stoll(p.profile().at("fans")) < want; ++i) {
        ASSERT_EQ(p.send("saveQuiz.php", {{"fans", std::to_string(want)}}).var("writing"), "Ok");
    }
}

struct OpenCase {
    const char* name;
    int level;      // the level played (its number)
    int openedFor;  // openUpTo() this level first (0: a fresh account)
    int fans;       // then fans raised to this
    bool accepted;
};

TEST_P(ClaimBounds, OnlyALevelOpenForTheAccountMayBeClaimed) {
    auto& s = startLogging();
    StderrLog log;
    const OpenCase cases[] = {
        {"level 1 on a fresh account", 1, 0, 0, true},
        {"level 2 on a fresh account", 2, 0, 0, true},
        {"level 3 on a fresh account", 3, 0, 0, false},
        {"level 7 on a fresh account", 7, 0, 0, false},
        {"level 4 with levels 1 and 2 but 100 fans", 4, 3, 100, false},
        {"level 4 with levels 1 and 2 and 200 fans", 4, 4, 200, true},
        {"level 5 with levels 1-4 and 999 fans", 5, 4, 999, false},
        {"level 5 with levels 1-4 and 1000 fans", 5, 5, 1000, true},
        {"level 6 before level 5", 6, 5, 1000, false},
        {"level 7 with levels 1-6", 7, 7, 1000, true},
    };
    int i = 0;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Player p = newPlayer(s, "open" + std::to_string(i++));
        if (c.openedFor > 0) openUpTo(p, c.openedFor);
        fansTo(p, c.fans);
        const auto before = p.profile();
        const MadePlay made = play(c.level, false, 7u + static_cast<unsigned>(i));
        const auto r = p.send("saveScoreV2.php", report(key(c.level), made.figures, made.replay));
        EXPECT_EQ(r.var("writing"), c.accepted ? "Ok" : "Error");
        if (c.accepted) {
            EXPECT_EQ(p.profile().at(key(c.level)), "1") << "the play completes its level";
            continue;
        }
        EXPECT_EQ(p.profile(), before) << "nothing applied";
        // Marking the level completed is bounded by the same rule.
        EXPECT_EQ(p.send("saveLevelsV2.php", {{"lvl", key(c.level)}}).var("writing"), "Error");
        EXPECT_EQ(p.profile(), before);
    }
    EXPECT_EQ(log.linesWith(refusedLine("saveScoreV2.php", "level-locked"), 4).size(), 5u);
    EXPECT_EQ(log.linesWith(refusedLine("saveLevelsV2.php", "level-locked"), 4).size(), 5u);
}

TEST_P(ClaimBounds, AnAchievementsFansArePaidOnceAndAReplayClaimingItAgainIsRefused) {
    auto& s = startLogging();
    StderrLog log;
    const Player p = newPlayer(s, "awards");
    // Level 1 by hand (a note forgotten): achievements 1 and 2, +25 fans.
    const MadePlay first = play(1, false, 3);
    ASSERT_EQ(p.send("saveScoreV2.php", report(key(1), first.figures, first.replay)).var("writing"),
              "Ok");
    auto held = p.profile();
    EXPECT_EQ(held.at("logro1"), "1");
    EXPECT_EQ(held.at("logro2"), "1");
    // The game reports the achievements before the score: held then, but not yet paid.
    const Player q = newPlayer(s, "awards2");
    ASSERT_EQ(q.send("saveLogros.php", {{"logro", "1"}}).var("writing"), "Ok");
    ASSERT_EQ(q.send("saveLogros.php", {{"logro", "2"}}).var("writing"), "Ok");
    const MadePlay other = play(2, false, 4);
    EXPECT_EQ(q.send("saveScoreV2.php", report(key(2), other.figures, other.replay)).var("writing"),
              "Ok");
    // Level 2 claiming 1 and 2 again, on the account that was paid them: refused, nothing paid.
    const MadePlay again = play(2, false, 5);
    EXPECT_EQ(p.send("saveScoreV2.php", report(key(2), again.figures, again.replay)).var("writing"),
              "Error");
    EXPECT_EQ(p.profile(), held);
    // The same taps with the profile the account has (1 and 2 held) are accepted.
    const MadePlay honest = play(2, false, 5, {4});
    EXPECT_EQ(
        p.send("saveScoreV2.php", report(key(2), honest.figures, honest.replay)).var("writing"),
        "Ok");
    EXPECT_EQ(std::stoll(p.profile().at("fans")),
              std::stoll(held.at("fans")) + honest.figures.fans);
    EXPECT_EQ(log.linesWith(refusedLine("saveScoreV2.php", "achievement-held")).size(), 1u);
}

// A copy of `text`'s play with each tap's moment moved by `shift(i)` (i: the tap's index), and
// the figures it re-plays to; nothing when it is no longer a valid play.
std::optional<MadePlay> moved(const std::string& text, int levelNumber,
                              const std::function<TimeUs(size_t)>& shift, bool dropOne = false) {
    auto r = decodeReplay(text, charts());
    if (!r) return std::nullopt;
    for (size_t i = 0; i < r->taps.size(); ++i) r->taps[i].at += shift(i);
    if (dropOne) r->taps.erase(r->taps.begin() + static_cast<std::ptrdiff_t>(r->taps.size() / 2));
    std::stable_sort(r->taps.begin(), r->taps.end(),
                     [](const TimedTap& a, const TimedTap& b) { return a.at < b.at; });
    const auto f = replayFigures(*r, charts()[static_cast<size_t>(levelNumber - 1)]);
    if (!f) return std::nullopt;
    const std::string out = encodeReplay(*r);
    if (!decodeReplay(out, charts())) return std::nullopt;
    return MadePlay{out, *f};
}

struct NearCase {
    const char* name;
    std::function<TimeUs(size_t)> shift;
    bool dropOne;
    bool asGuest;
    bool copy;
};

TEST_P(ClaimBounds, APlayWhoseTapsPairWithAnAcceptedPlaysWithin4MsIsACopy) {
    auto& s = startLogging();
    StderrLog log;
    const MadePlay original = play(2, false, 21);
    const Player ana = newPlayer(s, "ana");
    ASSERT_EQ(ana.send("saveScoreV2.php", report(key(2), original.figures, original.replay))
                  .var("writing"),
              "Ok");
    // Copies first: the plays accepted below are new, and would be near the later ones.
    const NearCase cases[] = {
        {"every tap 1 us later", [](size_t) { return 1; }, false, false, true},
        {"every tap 4 ms earlier", [](size_t) { return -4000; }, false, false, true},
        {"every other tap 4 ms each way", [](size_t i) { return i % 2 == 0 ? 4000 : -4000; }, false,
         false, true},
        {"each tap moved up to 4 ms",
         [](size_t i) { return static_cast<TimeUs>((i * 2654435761u) % 8001) - 4000; }, false,
         false, true},
        {"as a guest, every tap 2 ms later", [](size_t) { return 2000; }, false, true, true},
        {"every tap 4.001 ms later", [](size_t) { return 4001; }, false, false, false},
        {"one tap 5 ms off", [](size_t i) { return i == 10 ? 5000 : 0; }, false, false, false},
        {"a tap left out", [](size_t) { return 0; }, true, false, false},
    };
    int i = 0;
    size_t copies = 0;
    for (const NearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto near = moved(original.replay, 2, c.shift, c.dropOne);
        ASSERT_TRUE(near);
        const Player p = newPlayer(s, "near" + std::to_string(i++));
        const auto r =
            c.asGuest ? s.post("saveScoreV2.php", report(key(2), near->figures, near->replay, "1"))
                      : p.send("saveScoreV2.php", report(key(2), near->figures, near->replay));
        EXPECT_EQ(r.var("writing"), c.copy ? "Error" : "Ok");
        if (c.copy) {
            ++copies;
            EXPECT_EQ(p.profile().at("score"), "0");
        }
    }
    EXPECT_EQ(log.linesWith(refusedLine("saveScoreV2.php", "copy"), copies - 1).size(), copies);
}

// The near-copy key a play was kept under by a store of keys of eight picked taps, and its taps.
std::pair<int64_t, std::string> keptByEight(const std::string& replay, int levelNumber) {
    const auto r = decodeReplay(replay, charts());
    std::array<std::vector<int64_t>, kLaneCount> lanes;
    for (const auto& tap : r->taps) lanes[static_cast<size_t>(tap.lane)].push_back(tap.at);
    const NearTaps near = nearTaps(levelNumber - 1, lanes);
    // Its own key is the probe that takes each picked tap's own bucket, the first.
    return {nearProbesOfEight(levelNumber - 1, near.taps).front(), near.taps};
}

TEST_P(ClaimBounds, PlaysKeptUnderEarlierNearCopyKeysStillMakeNearPlaysCopies) {
    const MadePlay original = play(2, false, 21);
    const auto [kept, taps] = keptByEight(original.replay, 2);
    db->exec("INSERT INTO play_near_eight (near_key, taps) VALUES (" + std::to_string(kept) +
             ", '" + taps + "')");
    db->reopen();  // as a server started on a store that kept them
    auto& s = startLogging();
    const NearCase cases[] = {
        {"every tap 2 ms later", [](size_t) { return 2000; }, false, false, true},
        {"every other tap 4 ms each way", [](size_t i) { return i % 2 == 0 ? 4000 : -4000; }, false,
         false, true},
        {"every tap 4.001 ms later", [](size_t) { return 4001; }, false, false, false},
    };
    int i = 0;
    for (const NearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto near = moved(original.replay, 2, c.shift, c.dropOne);
        ASSERT_TRUE(near);
        const Player p = newPlayer(s, "eight" + std::to_string(i++));
        EXPECT_EQ(
            p.send("saveScoreV2.php", report(key(2), near->figures, near->replay)).var("writing"),
            c.copy ? "Error" : "Ok");
    }
}

struct LineEndCase {
    const char* name;
    const char* end;
    bool accepted;
};

TEST_P(ClaimBounds, AReplayIsTakenAsTheGameWritesItToAFile) {
    auto& s = startLogging();
    StderrLog log;
    const LineEndCase cases[] = {
        {"a line feed", "\n", true},
        {"a carriage return and a line feed", "\r\n", true},
        {"two line feeds", "\n\n", false},
        {"a space and a line feed", " \n", false},
    };
    int i = 0;
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MadePlay made = play(1, false, 31u + static_cast<unsigned>(i));
        const Player p = newPlayer(s, "file" + std::to_string(i++));
        EXPECT_EQ(p.send("saveScoreV2.php", report(key(1), made.figures, made.replay + c.end))
                      .var("writing"),
                  c.accepted ? "Ok" : "Error");
    }
    EXPECT_EQ(log.linesWith(refusedLine("saveScoreV2.php", "not-a-replay"), 1).size(), 2u)
        << log.all();
    // What is kept and served again is the replay without the file's line end.
    const auto best = s.post("getReplay.php", {{"lvl", key(1)}, {"rank", "0"}}).var("replay");
    EXPECT_TRUE(decodeReplay(best, charts())) << best;
}

struct ReasonCase {
    const char* name;
    std::function<Response(const TestServer&, const Player&)> send;
    const char* line;  // what the request's log line holds
};

TEST_P(ClaimBounds, EachRefusalIsAnErrorWithOneLogLineNamingItsReason) {
    auto& s = startLogging(true);  // the server's default: replays required, the pace rule on
    StderrLog log;
    const MadePlay lvl1 = play(1, false, 41);
    const ReasonCase cases[] = {
        {"not a replay",
         [&](const TestServer&, const Player& p) {
             return p.send("saveScoreV2.php", report(key(1), lvl1.figures, "1.lvl1_1.x."));
         },
         " saveScoreV2.php 200 error:not-a-replay "},
        {"other figures",
         [&](const TestServer&, const Player& p) {
             PlayFigures more = lvl1.figures;
             ++more.score;
             return p.send("saveScoreV2.php", report(key(1), more, lvl1.replay));
         },
         " saveScoreV2.php 200 error:replay-gives-other-figures "},
        {"no replay",
         [&](const TestServer&, const Player& p) {
             return p.send("saveScoreV2.php", report(key(1), lvl1.figures, ""));
         },
         " saveScoreV2.php 200 error:no-replay "},
        {"a guest without a replay",
         [&](const TestServer& srv, const Player&) {
             return srv.post("saveScoreV2.php", report(key(1), lvl1.figures, "", "1"));
         },
         " saveScoreV2.php 200 error:no-replay "},
        {"bad fields",
         [&](const TestServer&, const Player& p) {
             return p.send("saveScoreV2.php", report("lvl9_9", lvl1.figures, lvl1.replay));
         },
         " saveScoreV2.php 200 error:bad-fields "},
        {"bad request id",
         [&](const TestServer&, const Player& p) {
             auto f = report(key(1), lvl1.figures, lvl1.replay);
             f.emplace_back("rid", "not-hex");
             return p.send("saveScoreV2.php", f);
         },
         " saveScoreV2.php 200 error:bad-request-id "},
        {"pace",
         [&](const TestServer&, const Player& p) {
             EXPECT_EQ(p.send("saveScoreV2.php", report(key(1), lvl1.figures, lvl1.replay))
                           .var("writing"),
                       "Ok");
             const MadePlay next = play(1, false, 42);
             return p.send("saveScoreV2.php", report(key(1), next.figures, next.replay));
         },
         " saveScoreV2.php 200 error:pace "},
        {"a guitar already owned",
         [&](const TestServer&, const Player& p) {
             return p.send("saveItems.php", {{"itemName", "guitarra2"}, {"valuePrice", "500"}});
         },
         " saveItems.php 200 error:owned-or-cash-short "},
        {"a level not open",
         [&](const TestServer&, const Player& p) {
             return p.send("saveLevelsV2.php", {{"lvl", "lvl3_2"}});
         },
         " saveLevelsV2.php 200 error:level-locked "},
    };
    int i = 0;
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Player p = newPlayer(s, "why" + std::to_string(i++));
        const auto before = p.profile();
        const size_t seen = log.count(c.line);  // the cases before, if any
        const Response r = c.send(s, p);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.var("writing"), "Error");
        EXPECT_EQ(log.linesWith(c.line, seen).size(), seen + 1);
        if (std::string(c.name) != "pace") {
            EXPECT_EQ(p.profile(), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ClaimBounds, GIRA_ALL_STORES);

}  // namespace
}  // namespace gira::server::test
