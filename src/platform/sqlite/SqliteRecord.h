// The local record on SQLite: one file, one row per key, values stored as typed JSON; every put
// on its own, and every batch (one player action's puts) as a whole, one durable transaction
// (WAL, synchronous=FULL), so a crash leaves the record as it stood after a whole action. A file
// that cannot be opened or fails its integrity check is moved aside (never overwritten) and a fresh
// record is started; a sound file that cannot be written (at opening or later) is left as it is and
// the run goes on with a copy in memory, so the player's figures still move but the log says they
// are not saved.
#pragma once

#include <memory>
#include <string>

#include "platform/BatchedPuts.h"
#include "platform/DebugLog.h"
#include "platform/KeyValueRecord.h"

struct sqlite3;

namespace gira {

class SqliteRecord final : public KeyValueRecord {
  public:
    // Opens (or creates) the record at `path`; damage is reported to `log`.
    SqliteRecord(std::string path, DebugLog& log);
    ~SqliteRecord() override;
    SqliteRecord(const SqliteRecord&) = delete;
    SqliteRecord& operator=(const SqliteRecord&) = delete;

    std::optional<Value> get(const std::string& key) const override;
    bool put(const std::string& key, const Value& value) override;
    void begin() override { batch_.begin(); }
    bool commit() override;
    void rollback() override { batch_.rollback(); }
    bool batchOpen() const override { return batch_.open(); }

    // Where a damaged file was moved to on opening ("" when none was).
    const std::string& movedAside() const { return movedAside_; }
    bool open() const { return db_ != nullptr; }
    // False when this run's record lives in memory only (no file could be opened or written).
    bool keepsProgress() const { return open() && !inMemory_; }

  private:
    enum class Access { ReadWrite, ReadOnly };
    bool openAt(const std::string& where, Access access);  // a file path, or ":memory:"
    // Replaces the open file by a copy of it in memory; false (and nothing changed) if the copy
    // cannot be made.
    bool continueInMemory(const std::string& why);
    // The puts as one durable transaction, or none of them; on a file that stopped taking
    // writes, into the copy in memory instead.
    bool storeAll(const BatchedPuts::Puts& puts);
    // "" once stored and synced, else why not (and nothing was stored).
    std::string transaction(const BatchedPuts::Puts& puts);
    bool store(const std::string& key, const Value& value);
    void moveAside(const std::string& why);
    void close();

    std::string path_;
    DebugLog& log_;
    sqlite3* db_ = nullptr;
    std::string movedAside_;
    bool inMemory_ = false;
    BatchedPuts batch_;
};

}  // namespace gira
