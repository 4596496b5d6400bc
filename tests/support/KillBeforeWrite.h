// A file system layer for SQLite that kills the process just before its n-th file write, as
// when a program is killed at that moment: for the tests that a killed game loses nothing it had
// finished.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>

namespace gira::testing::crashvfs {

// The layer wraps the default one: every file SQLite opens forwards to the real file, and the n-th
// xWrite of the process (database, journal or index alike) never happens, as when the game is
// killed at that moment.

inline sqlite3_vfs* realVfs = nullptr;
inline long writesBeforeKill = 0;

struct CrashFile {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state, in the same allocation after this one
};

inline sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<CrashFile*>(f)->real;
}

inline int crashClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
inline int crashRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), out, n, at);
}
inline int crashWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (--writesBeforeKill == 0) ::raise(SIGKILL);
    return real(f)->pMethods->xWrite(real(f), data, n, at);
}
inline int crashTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
inline int crashSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int crashFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
inline int crashLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
inline int crashUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
inline int crashCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
inline int crashFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int crashSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
inline int crashDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
inline int crashShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
inline int crashShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
inline void crashShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
inline int crashShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
inline int crashFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), at, n, out);
}
inline int crashUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

inline const sqlite3_io_methods crashMethods = {3,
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

inline int crashOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<CrashFile*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    // Whatever the real layer opened must be closed through us.
    f->base.pMethods = f->real->pMethods != nullptr ? &crashMethods : nullptr;
    return rc;
}

// From now on, this process dies just before its n-th file write.
inline void killBeforeWrite(long n) {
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

}  // namespace gira::testing::crashvfs

namespace gira::testing {
using crashvfs::killBeforeWrite;
}  // namespace gira::testing
