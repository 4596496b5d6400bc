// Batches on both records: the puts of one action read back at once, reach the record together
// at the outermost commit, and are dropped whole by a rollback at any depth.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/headless/MemoryDebugLog.h"
#include "platform/headless/MemoryRecord.h"
#include "platform/sqlite/SqliteRecord.h"

namespace gira {
namespace {

namespace fs = std::filesystem;

fs::path freshDir(const std::string& name) {
    const char* base = std::getenv("GIRA_TEST_TMP");
    fs::path dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                   ("record-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct RecordKind {
    const char* name;
    std::function<std::unique_ptr<KeyValueRecord>(const fs::path&, DebugLog&)> make;
};

class RecordBatches : public ::testing::TestWithParam<RecordKind> {
  protected:
    void SetUp() override {
        dir_ = freshDir(std::string("batch-") + GetParam().name);
        record_ = GetParam().make(dir_, log_);
        ASSERT_TRUE(record_->put("fans", Value(10.0)));
    }
    void TearDown() override {
        record_.reset();
        fs::remove_all(dir_);
    }
    KeyValueRecord& r() { return *record_; }

    fs::path dir_;
    MemoryDebugLog log_;
    std::unique_ptr<KeyValueRecord> record_;
};

TEST_P(RecordBatches, PutsReadBackAtOnceAndAreKeptTogetherAtTheOutermostCommit) {
    r().begin();
    ASSERT_TRUE(r().put("fans", Value(20.0)));
    r().begin();  // a nested action joins
    ASSERT_TRUE(r().put("cash", Value(5.0)));
    EXPECT_EQ(*r().get("fans"), Value(20.0));
    EXPECT_EQ(*r().get("cash"), Value(5.0));
    EXPECT_TRUE(r().commit());  // joined: nothing stored yet
    r().rollback();
    EXPECT_EQ(*r().get("fans"), Value(10.0));
    EXPECT_FALSE(r().get("cash"));

    r().begin();
    r().put("fans", Value(30.0));
    r().put("cash", Value(7.0));
    EXPECT_TRUE(r().commit());
    EXPECT_EQ(*r().get("fans"), Value(30.0));
    EXPECT_EQ(*r().get("cash"), Value(7.0));
    EXPECT_TRUE(log_.lines().empty());
}

TEST_P(RecordBatches, ARollbackInsideDropsTheWholeBatch) {
    r().begin();
    r().put("fans", Value(20.0));
    r().begin();
    r().put("cash", Value(5.0));
    r().rollback();
    EXPECT_FALSE(r().commit());
    EXPECT_EQ(*r().get("fans"), Value(10.0));
    EXPECT_FALSE(r().get("cash"));
    // The next batch starts clean.
    r().begin();
    r().put("cash", Value(1.0));
    EXPECT_TRUE(r().commit());
    EXPECT_EQ(*r().get("cash"), Value(1.0));
}

TEST_P(RecordBatches, AScopeLeftByAnExceptionRollsBack) {
    EXPECT_THROW(
        {
            RecordBatch batch(r());
            r().put("fans", Value(99.0));
            throw std::runtime_error("half way");
        },
        std::runtime_error);
    EXPECT_EQ(*r().get("fans"), Value(10.0));
    {
        RecordBatch batch(r());
        r().put("fans", Value(11.0));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(*r().get("fans"), Value(11.0));
}

INSTANTIATE_TEST_SUITE_P(Records, RecordBatches,
                         ::testing::Values(RecordKind{"memory",
                                                      [](const fs::path&, DebugLog&) {
                                                          return std::unique_ptr<KeyValueRecord>(
                                                              new MemoryRecord);
                                                      }},
                                           RecordKind{"sqlite",
                                                      [](const fs::path& dir, DebugLog& log) {
                                                          return std::unique_ptr<KeyValueRecord>(
                                                              new SqliteRecord(
                                                                  (dir / "r.db").string(), log));
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// What another program reading the file sees: the batch's puts together, after the commit.
TEST(SqliteBatch, TheFileHoldsABatchWholeOnlyOnceItIsCommitted) {
    const auto dir = freshDir("batch-file");
    const auto path = (dir / "r.db").string();
    MemoryDebugLog log;
    SqliteRecord record(path, log);
    ASSERT_TRUE(record.put("fans", Value(10.0)));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const auto rows = [&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT group_concat(key || '=' || value, ' ') FROM record", -1,
                           &stmt, nullptr);
        std::string out;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return out;
    };
    record.begin();
    record.put("fans", Value(20.0));
    record.put("cash", Value(5.0));
    EXPECT_EQ(rows(), "fans=10");
    ASSERT_TRUE(record.commit());
    EXPECT_EQ(rows(), "cash=5 fans=20");
    sqlite3_close(other);
    fs::remove_all(dir);
}

// A batch whose commit finds the file taken by another program: the file keeps the state
// before the action, and the run goes on in memory with the whole action in it.
TEST(SqliteBatch, ACommitTheFileRefusesGoesOnInMemoryWithTheWholeAction) {
    const auto dir = freshDir("batch-busy");
    const auto path = (dir / "r.db").string();
    MemoryDebugLog log;
    SqliteRecord record(path, log);
    ASSERT_TRUE(record.put("fans", Value(10.0)));
    ASSERT_TRUE(record.put("cash", Value(1.0)));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    record.begin();
    record.put("fans", Value(20.0));
    record.put("cash", Value(5.0));
    EXPECT_TRUE(record.commit());
    EXPECT_FALSE(record.keepsProgress());
    EXPECT_EQ(*record.get("fans"), Value(20.0));
    EXPECT_EQ(*record.get("cash"), Value(5.0));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("progress is not saved"), std::string::npos);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    SqliteRecord again(path, log);
    EXPECT_EQ(*again.get("fans"), Value(10.0));
    EXPECT_EQ(*again.get("cash"), Value(1.0));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gira
