// The online backup of the SQLite store while the server keeps writing to it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "Harness.h"
#include "store/SqliteStore.h"

namespace gira::server {
namespace {

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

// A backup copied in slices starts over whenever another connection writes: under a steady
// stream of small writes it never finished. It must end, with a copy that opens.
TEST(Backup, FinishesWhileAnotherConnectionWritesAllTheTime) {
    const std::string dir = test::freshDir();
    const std::string source = dir + "/live.db", target = dir + "/copy.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=OFF");  // the writer as fast as it can go
    exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
    exec(db,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
         "INSERT INTO t(v) SELECT randomblob(1000) FROM n");

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        while (!stop) {
            sqlite3_exec(db, "INSERT INTO t(v) VALUES (randomblob(100))", nullptr, nullptr,
                         nullptr);
            ++writes;
        }
    });
    auto copy = std::async(std::launch::async, [&] { backupSqlite(source, target); });
    const bool finished = copy.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    stop = true;
    writer.join();
    EXPECT_TRUE(finished) << "still copying after 60 s of writes";
    copy.get();  // rethrows a failure
    EXPECT_GT(writes.load(), 0);
    sqlite3_close(db);

    sqlite3* copied = nullptr;
    ASSERT_EQ(sqlite3_open(target.c_str(), &copied), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(copied, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_GE(sqlite3_column_int(count, 0), 4000);
    sqlite3_finalize(count);
    sqlite3_close(copied);
}

}  // namespace
}  // namespace gira::server
