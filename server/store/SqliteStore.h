// The SQLite store: one file in WAL mode with durable commits. Writes go through one writer
// thread that commits every write waiting at that moment in one transaction (group commit), so
// one fsync serves many requests; reads use a small pool of reader connections.
#pragma once

#include <memory>
#include <string>

#include "store/Store.h"
#include "store/WalSync.h"

namespace gira::server {

// Where a checkpoint starts (4 KiB pages, a log of 64 MiB). Each checkpoint ends with a short pass
// that holds the writer back (a sync of the log and one of the few pages it copies): a longer log
// makes those pauses rarer (a 8 MiB one held the writer ~15 % of the time under steady score
// reports).
constexpr int kCheckpointPages = 16000;

// `syncLog` replaces the fdatasync that makes each commit durable (tests make it fail or watch
// it); `checkpointPages` is where checkpoints start (tests make them frequent).
std::unique_ptr<Store> openSqliteStore(const std::string& path, WalSync::SyncFn syncLog = nullptr,
                                       int checkpointPages = kCheckpointPages);

// Copies the database at `source` into `target` with SQLite's online backup, safe while a
// server writes to `source`. Throws std::runtime_error on failure.
void backupSqlite(const std::string& source, const std::string& target);

}  // namespace gira::server
