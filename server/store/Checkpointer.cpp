#include "store/Checkpointer.h"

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
    thread_ = std::thread([this] { loop(); });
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

void Checkpointer::pass() {
    // Busy (a reader's snapshot or another checkpoint in the way) leaves the rest to the next
    // pass.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void Checkpointer::loop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || due_; });
            if (stopping_) return;
        }
        pass();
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
