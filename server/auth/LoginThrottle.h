// Slows down password guessing: after too many failed logins for one user name, or from one
// client address, within a window, further attempts are refused at once (without hashing)
// until the window has passed.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gira::server {

struct ThrottleLimits {
    int failuresPerName = 5;
    int failuresPerAddress = 50;
    std::chrono::seconds window{15 * 60};
};

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    explicit LoginThrottle(ThrottleLimits limits) : limits(limits) {}

    bool blocked(const std::string& nameKey, const std::string& address, Clock::time_point now);
    void failed(const std::string& nameKey, const std::string& address, Clock::time_point now);
    // A right password clears the name's count (not the address's).
    void succeeded(const std::string& nameKey);

  private:
    struct Count {
        int failures = 0;
        Clock::time_point since;
    };
    using Table = std::unordered_map<std::string, Count>;
    bool over(Table& table, const std::string& key, int limit, Clock::time_point now);
    void count(Table& table, const std::string& key, Clock::time_point now);

    ThrottleLimits limits;
    std::mutex mutex;
    Table byName;
    Table byAddress;
};

}  // namespace gira::server
