#include "store/WalSync.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace gira::server {

WalSync::WalSync(const std::string& walPath, SyncFn sync)
    : sync_(sync ? std::move(sync) : SyncFn(::fdatasync)) {
    fd_ = open(walPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error("cannot open " + walPath + ": " + std::strerror(errno));
    }
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "sqlite-sync");
        loop();
    });
}

WalSync::~WalSync() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    close(fd_);
}

void WalSync::whenSynced(Done done) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(done));
    }
    wake_.notify_one();
}

void WalSync::loop() {
    std::vector<Done> synced;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;  // stopping and drained
            synced.swap(pending_);
        }
        // Every commit handed over so far wrote its frames before it was handed over: one sync
        // makes them all durable.
        if (!failed_ && sync_(fd_) != 0) {
            failed_ = std::make_exception_ptr(std::runtime_error(
                std::string("cannot sync the database's log: ") + std::strerror(errno)));
        }
        for (auto& done : synced) done(failed_);
        synced.clear();
    }
}

}  // namespace gira::server
