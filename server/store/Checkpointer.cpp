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

bool Checkpointer::pass() {
    int log = 0;
    int copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    // Busy: a reader's snapshot or another checkpoint is in the way; the next commit asks again.
    return rc == SQLITE_OK && copied == log;
}

void Checkpointer::loop() {
    for (;;) {
        bool hold = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || due_; });
            if (stopping_) return;
        }
        bool whole = pass();
        {
            std::unique_lock lock(mutex_);
            hold = !whole && logPages_ >= holdPages_ && !stopping_;
            if (hold) {
                holding_ = true;
                writes_.wait(lock, [&] { return !writing_; });
            }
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
