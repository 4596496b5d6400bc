#include "auth/LoginThrottle.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace gira::server {
namespace {

// Past this many remembered keys, expired ones are swept out, so memory stays bounded by the
// number of keys that failed within one window.
constexpr size_t kSweepAt = 100000;

}  // namespace

void LoginThrottle::prune(Entry& entry, Clock::time_point now) const {
    while (!entry.failures.empty() && now - entry.failures.front() >= limits_.window) {
        entry.failures.pop_front();
    }
}

int LoginThrottle::load(Table& table, const std::string& key, Clock::time_point now) {
    auto it = table.find(key);
    if (it == table.end()) return 0;
    prune(it->second, now);
    if (it->second.idle()) {
        table.erase(it);
        return 0;
    }
    return static_cast<int>(it->second.failures.size()) + it->second.checking;
}

void LoginThrottle::end(Table& table, const std::string& key) {
    auto it = table.find(key);
    if (it == table.end()) return;
    it->second.checking = std::max(0, it->second.checking - 1);
    if (it->second.idle()) table.erase(it);
}

void LoginThrottle::sweep(Table& table, Clock::time_point now) {
    if (table.size() < kSweepAt) return;
    for (auto it = table.begin(); it != table.end();) {
        prune(it->second, now);
        it = it->second.idle() ? table.erase(it) : std::next(it);
    }
}

bool LoginThrottle::blocked(const std::string& nameKey, const std::string& address,
                            Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool name = load(byName_, nameKey, now) >= limits_.failuresPerName;
    const bool addr = load(byAddress_, address, now) >= limits_.failuresPerAddress;
    return name || addr;
}

bool LoginThrottle::admit(const std::string& nameKey, const std::string& address,
                          Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (load(byName_, nameKey, now) >= limits_.failuresPerName ||
        load(byAddress_, address, now) >= limits_.failuresPerAddress) {
        return false;
    }
    sweep(byName_, now);
    sweep(byAddress_, now);
    ++byName_[nameKey].checking;
    ++byAddress_[address].checking;
    return true;
}

void LoginThrottle::failed(const std::string& nameKey, const std::string& address,
                           Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (auto [table, key, limit] :
         {std::tuple{&byName_, &nameKey, limits_.failuresPerName},
          std::tuple{&byAddress_, &address, limits_.failuresPerAddress}}) {
        auto& entry = (*table)[*key];
        entry.checking = std::max(0, entry.checking - 1);
        entry.failures.push_back(now);
        while (static_cast<int>(entry.failures.size()) > limit) entry.failures.pop_front();
    }
}

void LoginThrottle::succeeded(const std::string& nameKey, const std::string& address) {
    std::lock_guard lock(mutex_);
    byName_.erase(nameKey);
    end(byAddress_, address);
}

void LoginThrottle::abandoned(const std::string& nameKey, const std::string& address) {
    std::lock_guard lock(mutex_);
    end(byName_, nameKey);
    end(byAddress_, address);
}

}  // namespace gira::server
