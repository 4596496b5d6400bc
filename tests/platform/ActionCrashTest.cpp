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
#include "support/RecordFiles.h"

namespace gira {
namespace {

namespace fs = std::filesystem;
using testing::freshRecordDir;
using testing::guestCareer;
using testing::kCareerSteps;
using testing::recordState;

// --- A file system layer that kills the process before its n-th write -------------------------
// It wraps the default one: every file SQLite opens forwards to the real file, and the n-th
// xWrite of the process (database, journal or index alike) never happens, as when the game is
// killed at that moment.

sqlite3_vfs* realVfs = nullptr;
long writesBeforeKill = 0;

struct CrashFile {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state, in the same allocation after this one
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<CrashFile*>(f)->real;
}

int crashClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int crashRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), out, n, at);
}
int crashWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (--writesBeforeKill == 0) ::raise(SIGKILL);
    return real(f)->pMethods->xWrite(real(f), data, n, at);
}
int crashTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int crashSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int crashFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int crashLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int crashUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int crashCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int crashFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int crashSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int crashDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int crashShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int crashShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void crashShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int crashShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int crashFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int crashUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

const sqlite3_io_methods crashMethods = {3,
                                         crashClose,
                                         crashRead,
                                         crashWrite,
                                         crashTruncate,
                                         crashSync,
                                         crashFileSize,
                                         crashLock,
                                         crashUnlock,
                                         crashCheckReservedLock,
                                         crashFileControl,
                                         crashSectorSize,
                                         crashDeviceCharacteristics,
                                         crashShmMap,
                                         crashShmLock,
                                         crashShmBarrier,
                                         crashShmUnmap,
                                         crashFetch,
                                         crashUnfetch};

int crashOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<CrashFile*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    // Whatever the real layer opened must be closed through us.
    f->base.pMethods = f->real->pMethods != nullptr ? &crashMethods : nullptr;
    return rc;
}

// From now on, this process dies just before its n-th file write.
void killBeforeWrite(long n) {
    static sqlite3_vfs crashVfs;
    sqlite3_initialize();
    realVfs = sqlite3_vfs_find(nullptr);
    ASSERT_NE(realVfs, nullptr);
    ASSERT_GE(realVfs->iVersion, 2);
    crashVfs = *realVfs;
    crashVfs.zName = "crash-before-write";
    crashVfs.pNext = nullptr;
    crashVfs.szOsFile = static_cast<int>(sizeof(CrashFile)) + realVfs->szOsFile;
    crashVfs.xOpen = crashOpen;
    writesBeforeKill = n;
    ASSERT_EQ(sqlite3_vfs_register(&crashVfs, 1), SQLITE_OK);
}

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
