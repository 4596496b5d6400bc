// The local record on SQLite: one file, one row per key, values stored as typed JSON, every put
// its own durable transaction (WAL, synchronous=FULL). A file that cannot be opened or fails its
// integrity check is moved aside (never overwritten) and a fresh record is started.
#pragma once

#include <memory>
#include <string>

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

    // Where a damaged file was moved to on opening ("" when none was).
    const std::string& movedAside() const { return movedAside_; }
    bool open() const { return db_ != nullptr; }
    // False when no file could be opened and this run's record lives in memory only.
    bool keepsProgress() const { return open() && !inMemory_; }

  private:
    bool openAt(const std::string& where);  // a file path, or ":memory:"
    void moveAside(const std::string& why);
    void close();

    std::string path_;
    DebugLog& log_;
    sqlite3* db_ = nullptr;
    std::string movedAside_;
    bool inMemory_ = false;
};

}  // namespace gira
