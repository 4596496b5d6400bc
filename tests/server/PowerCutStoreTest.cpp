// The SQLite store behind the HTTP front, with the power cut at seeded points of a mixed load
// (registrations, logins, and score, level, achievement, guitar and quiz writes with request
// ids), checkpoints made frequent so that cuts fall inside them too. Each cut is rebuilt as the
// disk could hold it (synced writes, any part of the rest, the last torn): SQLite finds the file
// sound, every answered write is there, the one in flight is there whole or not at all, sent
// again with its request id it is applied exactly once, every answered login's session still
// works, and the real server starts on the file and answers. GIRA_POWERCUT_SEED=N repeats a run
// (the load is sent one request at a time, so its file operations come in the same order).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Harness.h"
#include "store/FoldCase.h"
#include "store/SqliteStore.h"
#include "support/PowerCut.h"

namespace gira::server::test {
namespace {

namespace fs = std::filesystem;
using gira::testing::integrityCheck;
using gira::testing::PowerCut;
using gira::testing::powerCutSeed;

constexpr int kPlayers = 3;
constexpr int kCuts = 40;
constexpr int kServerStarts = 3;  // cuts on which the real binary is started too

std::string playerName(int p) {
    return "cut" + std::to_string(p);
}

// One request of the load.
struct Step {
    int player = 0;
    enum Kind { Register, Login, Write } kind = Write;
    std::string path;
    form::Fields fields;  // a write's, with its request id
};

std::vector<Step> mixedLoad(std::mt19937_64& rng) {
    std::vector<Step> steps;
    for (int p = 0; p < kPlayers; ++p) {
        steps.push_back({p, Step::Register, {}, {}});
        steps.push_back({p, Step::Login, {}, {}});
    }
    int rid = 0;
    const auto write = [&](int p, const char* path, form::Fields fields) {
        char id[40];
        std::snprintf(id, sizeof id, "%032d", ++rid);
        fields.emplace_back("rid", id);
        steps.push_back({p, Step::Write, path, std::move(fields)});
    };
    for (int round = 0; round < 8; ++round) {
        for (int p = 0; p < kPlayers; ++p) {
            const auto score = std::to_string(100 + static_cast<int>(rng() % 900));
            write(p, "saveScoreV2.php",
                  {{"score", score},
                   {"fans", "12"},
                   {"cash", "100"},
                   {"modo", "0"},
                   {"lvl", round % 2 == 0 ? "lvl1_1" : "lvl1_2"}});
            switch (rng() % 4) {
                case 0:
                    write(p, "saveLevelsV2.php", {{"lvl", "lvl1_2"}});
                    break;
                case 1:
                    write(p, "saveLogros.php", {{"logro", std::to_string(1 + rng() % 9)}});
                    break;
                case 2:
                    write(p, "saveItems.php", {{"itemName", "guitarra2"}, {"valuePrice", "500"}});
                    break;
                default:
                    write(p, "saveQuiz.php", {{"fans", std::to_string(round * 30)}});
                    break;
            }
        }
        if (round == 4) steps.push_back({static_cast<int>(rng() % kPlayers), Step::Login, {}, {}});
    }
    return steps;
}

// Each account as the store holds it: absent, or its figures and flags.
std::string storeState(Store& store) {
    std::string state;
    for (int p = 0; p < kPlayers; ++p) {
        const std::string key = foldCase(playerName(p));
        state += playerName(p) + ":";
        if (!store.credentials(key)) {
            state += "absent ";
            continue;
        }
        Caller caller;
        caller.nameKey = key;
        Profile profile;
        if (store.loadProfile(caller, profile) != Outcome::Ok) {
            state += "unreadable ";
            continue;
        }
        state += std::to_string(profile.score) + "," + std::to_string(profile.fans) + "," +
                 std::to_string(profile.cash) + ",";
        for (bool g : profile.guitars) state += g ? '1' : '0';
        state += ',';
        for (bool l : profile.levels) state += l ? '1' : '0';
        state += ',';
        for (bool l : profile.logros) state += l ? '1' : '0';
        state += ' ';
    }
    return state;
}

// Sends one step; returns the session a login got ("" for other steps).
std::string send(const TestServer& server, const Step& step,
                 const std::vector<std::string>& sessions) {
    const std::string name = playerName(step.player);
    switch (step.kind) {
        case Step::Register:
            server.registerUser(name, "pw-" + name, name + "@example.com");
            return "";
        case Step::Login:
            return server.login(name, "pw-" + name);
        case Step::Write: {
            Player player{&server, name, sessions[static_cast<std::size_t>(step.player)]};
            const Response r = player.send(step.path, step.fields);
            EXPECT_EQ(r.status, 200) << step.path;
            return "";
        }
    }
    return "";
}

TEST(PowerCut, TheStoreKeepsEveryAnsweredWriteOnceAndNoHalfAction) {
    const std::uint64_t seed = powerCutSeed();
    std::mt19937_64 rng(seed);
    const std::vector<Step> steps = mixedLoad(rng);
    const fs::path dir = freshDir();
    const fs::path live = dir / "live";
    fs::create_directories(live);
    const std::string liveDb = (live / "gira.db").string();

    // A server that starts on a database made before (its log is made anew at each start),
    // then the load, one request at a time; what the store holds after each answer.
    openSqliteStore(liveDb).reset();
    PowerCut& cut = PowerCut::watch(live);
    std::vector<std::size_t> startAt, doneAt;
    std::vector<std::string> states;              // after 0, 1, ... answered steps
    std::vector<std::string> sessions(kPlayers);  // each player's latest
    std::vector<std::pair<std::size_t, std::pair<int, std::string>>> answeredSessions;
    {
        auto store = openSqliteStore(
            liveDb, [&](int fd) { return cut.syncDescriptor(fd); }, 16);
        TestServer server(*store);
        states.push_back(storeState(*store));
        for (const Step& step : steps) {
            startAt.push_back(cut.now());
            const std::string session = send(server, step, sessions);
            doneAt.push_back(cut.now());
            if (step.kind == Step::Login) {
                ASSERT_FALSE(session.empty()) << playerName(step.player);
                sessions[static_cast<std::size_t>(step.player)] = session;
                answeredSessions.push_back({doneAt.back(), {step.player, session}});
            }
            states.push_back(storeState(*store));
        }
    }
    cut.stop();

    const std::size_t total = cut.now();
    const PowerCut::Counts counts = cut.counts(total);
    ASSERT_GT(counts.syncs, steps.size() / 2) << "answered writes are synced";
    ASSERT_GT(counts.folderSyncs, 0u);

    // At each answer, the disk holding only what was synced: nothing answered may be missing.
    const fs::path image = dir / "image";
    const std::string imageDb = (image / "gira.db").string();
    for (std::size_t answered = 1; answered <= doneAt.size(); ++answered) {
        cut.image(doneAt[answered - 1], seed, image, true);
        auto store = openSqliteStore(imageDb);
        EXPECT_EQ(storeState(*store), states[answered])
            << "only what was synced, after " << answered << " answered requests";
    }

    // Cuts at seeded points, a few of them on the real binary too.
    std::vector<std::size_t> points;
    points.reserve(kCuts);
    for (int i = 0; i < kCuts; ++i) points.push_back(rng() % (total + 1));
    for (std::size_t c = 0; c < points.size(); ++c) {
        const std::size_t point = points[c];
        std::size_t answered = 0;
        while (answered < doneAt.size() && doneAt[answered] <= point) ++answered;
        const bool inFlight = answered < steps.size() && startAt[answered] < point;
        const std::string where = "GIRA_POWERCUT_SEED=" + std::to_string(seed) + ": cut " +
                                  std::to_string(c) + " after " + std::to_string(point) + " of " +
                                  std::to_string(total) + " operations, " +
                                  std::to_string(answered) + " requests answered";
        cut.image(point, seed + c, image);
        if (answered > 0) {
            ASSERT_EQ(integrityCheck(imageDb), "ok") << where;
        }

        if (static_cast<int>(c) < kServerStarts && answered > 0) {
            Child binary({"--listen", "127.0.0.1:0", "--db", imageDb},
                         (dir / "binary.log").string());
            const std::string line = binary.readLine();
            ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << where << ": " << line;
            const auto port = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
            EXPECT_EQ(request(port, "/healthz", "", "GET").status, 200) << where;
        }

        auto store = openSqliteStore(imageDb);
        const std::string found = storeState(*store);
        const bool whole = found == states[answered] || (inFlight && found == states[answered + 1]);
        ASSERT_TRUE(whole) << where << "\n  found:  " << found << "\n  before: " << states[answered]
                           << (inFlight ? "\n  after:  " + states[answered + 1] : std::string());

        TestServer server(*store);
        for (const auto& [at, who] : answeredSessions) {
            if (at > point) break;
            Player player{&server, playerName(who.first), who.second};
            EXPECT_EQ(player.profile().count("score"), 1u)
                << where << ": the session of an answered login is gone";
        }
        if (inFlight) {
            // The client sends it again, as it does with no answer: applied exactly once.
            std::vector<std::string> latest(kPlayers);
            for (const auto& [at, who] : answeredSessions) {
                if (at <= point) latest[static_cast<std::size_t>(who.first)] = who.second;
            }
            send(server, steps[answered], latest);
            EXPECT_EQ(storeState(*store), states[answered + 1]) << where << ": sent again";
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gira::server::test
