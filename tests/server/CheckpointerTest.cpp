// Checkpoints on a connection of their own, beside a writer that never stops: the log still
// starts over (it stays a few checkpoints' size however much is written), and nothing written
// is lost or damaged on the way into the database file.
#include "store/Checkpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Harness.h"

namespace gira::server {
namespace {

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
}

int64_t single(sqlite3* db, const char* sql) {
    sqlite3_stmt* q = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &q, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(q), SQLITE_ROW);
    int64_t v = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return v;
}

TEST(Checkpointer, KeepsTheLogBoundedUnderSteadyWritesAndLosesNothing) {
    const std::string path = test::freshDir() + "/steady.db";
    constexpr int kStart = 50, kCap = 200, kWrites = 400;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=OFF");  // the writer as fast as it can go
    exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB)");
    long checkpoints = 0;
    {
        Checkpointer checkpointer(path, db, kStart, kStart, kCap);
        // Each transaction writes some pages (two rows of overflow pages): far more frames in
        // all than the cap. It takes a while, as a batch of requests does, so checkpoints end
        // while one is open: a checkpoint that copied the whole log still sees it grow.
        for (int i = 0; i < kWrites; ++i) {
            checkpointer.beginWrite();
            exec(db, "BEGIN IMMEDIATE");
            exec(db, "INSERT INTO t (v) VALUES (randomblob(3000)), (randomblob(3000))");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            exec(db, "COMMIT");
            checkpointer.endWrite();
        }
        checkpoints = checkpointer.checkpoints();
    }
    EXPECT_GT(checkpoints, 0);
    const auto page = static_cast<uintmax_t>(single(db, "PRAGMA page_size"));
    const uintmax_t logBytes = std::filesystem::file_size(path + "-wal");
    // Never starting over, the log would hold every transaction's frames: kWrites * 4 or more.
    EXPECT_LT(logBytes, (kCap + 50) * (page + 24)) << checkpoints << " checkpoints";
    EXPECT_EQ(single(db, "SELECT count(*) FROM t"), 2 * kWrites);
    sqlite3_close(db);

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(single(db, "SELECT count(*) FROM t WHERE length(v) = 3000"), 2 * kWrites);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "ok");
    sqlite3_finalize(q);
    sqlite3_close(db);
}

}  // namespace
}  // namespace gira::server
