// Copies a WAL database's log back into the database file on a thread and connection of its own,
// so the writer's commits never pay for a checkpoint's page copies and syncs. A checkpoint starts
// once the log holds `startPages` pages and runs beside the writer. The log only starts over at a
// transaction that begins after a checkpoint has copied all of it, which under steady writes a
// checkpoint running beside them never sees; so once the log holds `holdPages` pages, the
// checkpointer holds the next transaction back while it copies the few frames committed during
// its own passes (the requests meanwhile keep queueing for that next transaction), and the log
// starts over. The passes beside the writer sync the database file themselves, so the held pass
// syncs only what it copied: on a large database, whose pages a log's frames rarely share, that
// is the difference between a pause of a sync or two and one of the whole log's worth of random
// writes. A log that reaches
// `capPages` while a checkpoint runs (the disk slower than the writes) holds transactions back
// until that checkpoint ends, so the log stays bounded.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace gira::server {

class Checkpointer {
  public:
    // Takes over `writer`'s WAL hook (which ends its automatic checkpoints) and opens a connection
    // of its own to `path`. Throws std::runtime_error when it cannot.
    Checkpointer(const std::string& path, sqlite3* writer, int startPages, int holdPages,
                 int capPages);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // The writer calls these around each transaction; beginWrite() waits while a checkpoint's
    // last pass, or a log at its cap, holds transactions back.
    void beginWrite();
    void endWrite();

    // Checkpoints finished so far.
    long checkpoints() const;

  private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int pages);
    void loop();
    // Frames of the log left uncopied, or -1 when the pass failed.
    int pass();
    void syncDatabase();

    sqlite3* db_ = nullptr;
    sqlite3* writer_;
    const int startPages_;
    const int holdPages_;
    const int capPages_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable writes_;
    int logPages_ = 0;
    bool due_ = false;  // a checkpoint is asked for or running
    bool holding_ = false;
    bool writing_ = false;
    bool stopping_ = false;
    long checkpoints_ = 0;
    std::thread thread_;
};

}  // namespace gira::server
