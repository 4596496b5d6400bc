// A guest's whole career on the SQLite record, killed before each file write it makes: reopened,
// the record always holds the state after a whole number of player actions, and never loses an
// action that had finished.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/MemoryDebugLog.h"
#include "platform/sqlite/SqliteRecord.h"
#include "support/GuestCareer.h"
#include "support/KillBeforeWrite.h"
#include "support/RecordFiles.h"

namespace gira {
namespace {

namespace fs = std::filesystem;
using testing::freshRecordDir;
using testing::guestCareer;
using testing::kCareerSteps;
using testing::killBeforeWrite;
using testing::recordState;

TEST(PlayerActions, AKilledCareerAlwaysReopensAfterAWholeNumberOfActions) {
    const fs::path dir = freshRecordDir("crash");
    MemoryDebugLog log;
    // The state after each whole action, from a run that is not killed.
    std::vector<std::string> states;
    {
        SqliteRecord record((dir / "reference.db").string(), log);
        states.push_back(recordState(record));
        guestCareer(record, [&](int) { states.push_back(recordState(record)); });
        const auto& s = states;
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kCareerSteps) + 1);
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
            guestCareer(record, [&](int step) {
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
