#include "store/Checkpointer.h"

#include <pthread.h>

#include <stdexcept>

namespace gira::server {

Checkpointer::Checkpointer(const std::string& path, sqlite3* writer, int startPages, int holdPages,
                           int capPages)
    : writer_(writer), startPages_(startPages), holdPages_(holdPages), capPages_(capPages) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // A checkpoint syncs the log before it copies and the database after.
        rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + " to checkpoint: " + msg);
    }
    sqlite3_wal_hook(writer_, &Checkpointer::onCommit, this);
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "sqlite-ckpt");
        loop();
    });
}

Checkpointer::~Checkpointer() {
    sqlite3_wal_hook(writer_, nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writes_.notify_all();
    thread_.join();
    sqlite3_close(db_);
}

void Checkpointer::beginWrite() {
    std::unique_lock lock(mutex_);
    writes_.wait(lock,
                 [&] { return stopping_ || (!holding_ && !(due_ && logPages_ >= capPages_)); });
    writing_ = true;
}

void Checkpointer::endWrite() {
    {
        std::lock_guard lock(mutex_);
        writing_ = false;
    }
    writes_.notify_all();
}

long Checkpointer::checkpoints() const {
    std::lock_guard lock(mutex_);
    return checkpoints_;
}

// Runs on the writer's thread right after each commit.
int Checkpointer::onCommit(void* self, sqlite3* /*db*/, const char* /*schema*/, int pages) {
    auto* c = static_cast<Checkpointer*>(self);
    bool start = false;
    {
        std::lock_guard lock(c->mutex_);
        c->logPages_ = pages;
        if (pages >= c->startPages_ && !c->due_) start = c->due_ = true;
    }
    if (start) c->wake_.notify_one();
    return SQLITE_OK;
}

int Checkpointer::pass() {
    // Busy (a reader's snapshot or another checkpoint in the way) leaves the rest to the next
    // pass.
    int log = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) !=
        SQLITE_OK) {
        return -1;
    }
    return log - copied;
}

// A pass that could not copy the whole log (the writer committed meanwhile) leaves the pages it
// copied unsynced in the database file; syncing them here, with the writer still running, leaves
// the held pass only the few pages committed since.
void Checkpointer::syncDatabase() {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
        file->pMethods) {
        file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    }
}

namespace {
// At most this many passes beside the writer before the held one, which they try to leave with
// at most kHeldPassPages pages to copy: each pass takes about as long as the pages the writer
// added during the last one, so the rest shrinks quickly while the writes are slower than the
// copying, and a disk slower than that still gets its held pass after a few rounds.
constexpr int kRounds = 4;
constexpr int kHeldPassPages = 256;
}  // namespace

void Checkpointer::loop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || due_; });
            if (stopping_) return;
        }
        // Passes beside the writer, each syncing what it copied, until what the writer added
        // meanwhile is small: the held pass then copies and syncs only that.
        for (int round = 0; round < kRounds; ++round) {
            const int left = pass();
            syncDatabase();
            if (left >= 0 && left <= kHeldPassPages) break;
        }
        // Even a pass that copied the whole log leaves it growing: the writer's transaction that
        // began during the pass still appends. Only a transaction that begins after a complete
        // pass starts the log over, so hold the next one back for a last, short pass.
        bool hold = false;
        {
            std::unique_lock lock(mutex_);
            hold = holding_ = !stopping_ && logPages_ >= holdPages_;
            if (hold) writes_.wait(lock, [&] { return !writing_; });
        }
        if (hold) pass();
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
            due_ = false;
            ++checkpoints_;
        }
        writes_.notify_all();
    }
}

}  // namespace gira::server
