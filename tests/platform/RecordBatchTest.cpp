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
#include "support/RecordFiles.h"

namespace gira {
namespace {

namespace fs = std::filesystem;
using testing::freshRecordDir;
using testing::OtherProgram;

// One kind of record to run the shared tests on. The factory gets the test's folder and log, which
// the memory kind ignores, and hands back ownership.
struct RecordKind {
    const char* name;
    std::function<std::unique_ptr<KeyValueRecord>(const fs::path&, DebugLog&)> make;
};

class RecordBatches : public ::testing::TestWithParam<RecordKind> {
  protected:
    // The folder name carries the record kind, so the two kinds do not share files. The seed put
    // is made outside a batch, which makes fans = 10 the stored state that a rollback has to bring
    // back.
    void SetUp() override {
        dir_ = freshRecordDir(std::string("batch-") + GetParam().name);
        record_ = GetParam().make(dir_, log_);
        ASSERT_TRUE(record_->put("fans", Value(10.0)));
    }
    void TearDown() override {
        // The record goes first, so that a database file is closed before its folder is deleted.
        record_.reset();
        fs::remove_all(dir_);
    }
    KeyValueRecord& r() { return *record_; }

    fs::path dir_;
    // Declared before record_ because the factory is given a reference to it: members are
    // destroyed in reverse order, so the log outlives the record.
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
    // This closes the outer level. The inner commit had only joined, so both puts are dropped:
    // fans falls from 20 back to 10, and cash, which had no stored value, is missing again.
    r().rollback();
    EXPECT_EQ(*r().get("fans"), Value(10.0));
    EXPECT_FALSE(r().get("cash"));

    r().begin();
    r().put("fans", Value(30.0));
    r().put("cash", Value(7.0));
    EXPECT_TRUE(r().commit());
    EXPECT_EQ(*r().get("fans"), Value(30.0));
    EXPECT_EQ(*r().get("cash"), Value(7.0));
    // Ordinary commits and rollbacks leave no line in the log.
    EXPECT_TRUE(log_.lines().empty());
}

TEST_P(RecordBatches, ARollbackInsideDropsTheWholeBatch) {
    r().begin();
    r().put("fans", Value(20.0));
    r().begin();
    r().put("cash", Value(5.0));
    r().rollback();
    // The outer level is still open after the inner rollback and has to be closed. Its commit
    // reports false because the batch was already dropped, including the fans put made before the
    // inner begin.
    EXPECT_FALSE(r().commit());
    EXPECT_EQ(*r().get("fans"), Value(10.0));
    EXPECT_FALSE(r().get("cash"));
    // The next batch starts clean.
    r().begin();
    r().put("cash", Value(1.0));
    EXPECT_TRUE(r().commit());
    EXPECT_EQ(*r().get("cash"), Value(1.0));
}

// RecordBatch ties a batch to a scope: leaving without commit, here by a throw, undoes the puts
// made inside.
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
    // The value outlives the scope, so the end of a committed RecordBatch does not roll it back.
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
    const auto dir = freshRecordDir("batch-file");
    const auto path = (dir / "r.db").string();
    MemoryDebugLog log;
    SqliteRecord record(path, log);
    ASSERT_TRUE(record.put("fans", Value(10.0)));
    {
        // Opened before the batch begins, to watch the file from outside while the puts are
        // pending.
        OtherProgram other(path);
        ASSERT_TRUE(other.open());
        record.begin();
        record.put("fans", Value(20.0));
        record.put("cash", Value(5.0));
        // The record itself would already read fans as 20 here; the file still shows the stored 10
        // and no cash.
        EXPECT_EQ(other.rows(), "fans=10");
        ASSERT_TRUE(record.commit());
        EXPECT_EQ(other.rows(), "cash=5 fans=20");
    }
    fs::remove_all(dir);
}

// A batch whose commit finds the file taken by another program: the file keeps the state
// before the action, and the run goes on in memory with the whole action in it.
TEST(SqliteBatch, ACommitTheFileRefusesGoesOnInMemoryWithTheWholeAction) {
    const auto dir = freshRecordDir("batch-busy");
    const auto path = (dir / "r.db").string();
    MemoryDebugLog log;
    SqliteRecord record(path, log);
    ASSERT_TRUE(record.put("fans", Value(10.0)));
    // Both keys get a stored value first, so a batch that reached the file only in part would show
    // up in the reads at the end.
    ASSERT_TRUE(record.put("cash", Value(1.0)));
    {
        OtherProgram other(path);
        ASSERT_TRUE(other.holdWrites());
        record.begin();
        record.put("fans", Value(20.0));
        record.put("cash", Value(5.0));
        // The commit still succeeds for the caller, because the batch is taken over in memory.
        // What tells that the file was not written is keepsProgress turning false.
        EXPECT_TRUE(record.commit());
        EXPECT_FALSE(record.keepsProgress());
        EXPECT_EQ(*record.get("fans"), Value(20.0));
        EXPECT_EQ(*record.get("cash"), Value(5.0));
        // One line for the whole handover, not one for each put.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("progress is not saved"), std::string::npos);
    }
    // A second record on the same path reads what the file holds, not the first record's memory.
    SqliteRecord again(path, log);
    EXPECT_EQ(*again.get("fans"), Value(10.0));
    EXPECT_EQ(*again.get("cash"), Value(1.0));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gira
