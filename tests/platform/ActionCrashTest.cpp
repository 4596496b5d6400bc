// A guest's whole career on the SQLite record, killed before each file write it makes: reopened,
// the record always holds the state after a whole number of player actions, and never loses an
// action that had finished.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "levels/LevelInfo.h"
#include "platform/ValueJson.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/sqlite/SqliteRecord.h"
#include "support/KillBeforeWrite.h"
#include "support/RecordFiles.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

namespace fs = std::filesystem;
using testing::freshRecordDir;
using testing::killBeforeWrite;
using testing::ShellFixture;

// --- The career ---------------------------------------------------------------------------------

// Every key of the record, as stored.
std::string recordState(const KeyValueRecord& record) {
    std::string state;
    for (const char* key :
         {"score", "fans", "cash", "items", "levels", "logros", "username", "guest"}) {
        const auto v = record.get(key);
        state += std::string(key) + "=" + (v ? toJson(*v) : std::string("-")) + " ";
    }
    return state;
}

std::string playLevel(const char* key) {
    return std::string("tap mLvl") + (key + 3) + ".bJugar\nticks 7\ntap mMano.bVolar\nticks " +
           std::to_string(levelByKey(key)->resultsFrame - 1) + "\ntap bVolver";
}

// Two runs on one device: a guest's first launch, four levels, a guitar and a quiz; then an
// account's login. Each step holds one player action, and steps reports each one done.
void career(KeyValueRecord& record, const std::function<void(int)>& stepDone) {
    auto run = std::make_unique<ShellFixture>(&record);
    const auto script = [&](const std::string& lines) {
        ASSERT_EQ(run->run(lines), 0) << lines << "\n" << run->err.str();
    };
    int step = 0;
    const auto done = [&] { stepDone(++step); };
    run->startToMenu1("EN");  // the seeding
    done();
    script("tap bSinRegEN\ntype tUser Ana\ntap bPlayAsGuest");
    done();
    script("tap bTour\nautoplay on");
    for (const char* level : {"lvl1_1", "lvl1_2", "lvl2_1", "lvl2_2"}) {
        script(playLevel(level));
        done();
    }
    script("autoplay off\ngoto item2\ntap mCompra.bBuy");
    done();
    std::ifstream questions(std::string(GIRA_SOURCE_ASSETS) + "/QuizENG.txt", std::ios::binary);
    run->assets.overrides["QuizENG.txt"].assign(std::istreambuf_iterator<char>(questions), {});
    std::string quiz = "goto menuQuiz\ntap bQuiz\nwait 1000";
    for (int q = 0; q < 20; ++q) quiz += "\ntap bBut1.bOK\nwait 3000";  // every answer right
    script(quiz);
    done();
    run = std::make_unique<ShellFixture>(&record);
    run->startToMenu1("EN");
    script("tap bConRegEN\ntype tUser ana\ntype tPass pw\ntap bPlay");
    run->scriptedHttp.answer(0, "resultado=OK");
    script("net");
    done();
}

TEST(PlayerActions, AKilledCareerAlwaysReopensAfterAWholeNumberOfActions) {
    const fs::path dir = freshRecordDir("crash");
    MemoryDebugLog log;
    // The state after each whole action, from a run that is not killed.
    std::vector<std::string> states;
    {
        SqliteRecord record((dir / "reference.db").string(), log);
        states.push_back(recordState(record));
        career(record, [&](int) { states.push_back(recordState(record)); });
        const auto& s = states;
        ASSERT_EQ(s.size(), 10u);
        // The career does what it says: each step changes the record.
        for (std::size_t i = 1; i < s.size(); ++i) EXPECT_NE(s[i], s[i - 1]) << "step " << i;
        EXPECT_NE(s[3].find("logros=[1,1,1,"), std::string::npos) << s[3];
        EXPECT_NE(s[7].find("items=[\"1\",1,"), std::string::npos) << s[7];
        EXPECT_NE(s[7].find("cash=0 "), std::string::npos) << s[7];
        EXPECT_NE(s[8].find("fans=1086 "), std::string::npos) << s[8];  // 20 answers: 40 fans
        EXPECT_NE(s[9].find("username=\"ana\""), std::string::npos) << s[9];
    }
    ASSERT_TRUE(log.lines().empty()) << log.lines().front();

    const std::string path = (dir / "crash.db").string();
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 5000) << "the career never finished";
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            killBeforeWrite(n);
            MemoryDebugLog childLog;
            SqliteRecord record(path, childLog);
            career(record, [&](int step) {
                const char b = static_cast<char>(step);
                if (::write(pipeFds[1], &b, 1) != 1) ::_exit(3);
            });
            ::_exit(::testing::Test::HasFailure() ? 2 : 0);
        }
        ::close(pipeFds[1]);
        int finished = 0;  // the last step the child reported done
        char b = 0;
        while (::read(pipeFds[0], &b, 1) == 1) finished = b;
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "write " << n << ": status " << status;

        MemoryDebugLog reopenLog;
        SqliteRecord reopened(path, reopenLog);
        ASSERT_TRUE(reopened.keepsProgress()) << "write " << n;
        ASSERT_TRUE(reopened.movedAside().empty()) << "write " << n;
        const std::string state = recordState(reopened);
        // Killed during step `finished` + 1: it is there whole, or not at all.
        const auto i = static_cast<std::size_t>(finished);
        const bool whole = state == states[i] || (i + 1 < states.size() && state == states[i + 1]);
        EXPECT_TRUE(whole) << "killed before write " << n << " during step " << finished + 1
                           << "\n  found:  " << state << "\n  before: " << states[i]
                           << "\n  after:  " << (i + 1 < states.size() ? states[i + 1] : "");
        if (!killed) {
            EXPECT_EQ(state, states.back());
            break;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gira
