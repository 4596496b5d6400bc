#include "auth/LoginThrottle.h"

#include <iterator>

namespace gira::server {
namespace {

// Past this many remembered keys, expired ones are swept out, so memory stays bounded by the
// number of keys that failed within one window.
constexpr size_t kSweepAt = 100000;

}  // namespace

bool LoginThrottle::over(Table& table, const std::string& key, int limit, Clock::time_point now) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    if (now - it->second.since >= limits.window) {
        table.erase(it);
        return false;
    }
    return it->second.failures >= limit;
}

void LoginThrottle::count(Table& table, const std::string& key, Clock::time_point now) {
    if (table.size() >= kSweepAt) {
        for (auto it = table.begin(); it != table.end();) {
            it = now - it->second.since >= limits.window ? table.erase(it) : std::next(it);
        }
    }
    auto& c = table[key];
    if (c.failures == 0 || now - c.since >= limits.window) c = Count{0, now};
    ++c.failures;
}

bool LoginThrottle::blocked(const std::string& nameKey, const std::string& address,
                            Clock::time_point now) {
    std::lock_guard lock(mutex);
    bool name = over(byName, nameKey, limits.failuresPerName, now);
    bool addr = over(byAddress, address, limits.failuresPerAddress, now);
    return name || addr;
}

void LoginThrottle::failed(const std::string& nameKey, const std::string& address,
                           Clock::time_point now) {
    std::lock_guard lock(mutex);
    count(byName, nameKey, now);
    count(byAddress, address, now);
}

void LoginThrottle::succeeded(const std::string& nameKey) {
    std::lock_guard lock(mutex);
    byName.erase(nameKey);
}

}  // namespace gira::server
