// Slows down password guessing: once a user name, or a client address, has failed `limit`
// logins within the last window (a sliding one: each failure counts for one window from when it
// happened), further attempts are refused at once, without hashing. Attempts still being checked
// count as failures, so a burst of parallel guesses gets no more through than a sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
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

    // Whether an attempt now would be refused; takes nothing (the quick answer before queuing).
    bool blocked(const std::string& nameKey, const std::string& address, Clock::time_point now);
    // Takes a place for an attempt about to be checked; false, taking nothing, when it is
    // refused. Every admitted attempt ends with exactly one of the three calls below.
    bool admit(const std::string& nameKey, const std::string& address, Clock::time_point now);
    void failed(const std::string& nameKey, const std::string& address, Clock::time_point now);
    // A right password clears the name's failures (not the address's).
    void succeeded(const std::string& nameKey, const std::string& address);
    // The check could not be made (the store failed): the attempt counts as nothing.
    void abandoned(const std::string& nameKey, const std::string& address);

  private:
    struct Entry {
        std::deque<Clock::time_point> failures;  // the latest, at most `limit` of them
        int checking = 0;
        bool idle() const { return failures.empty() && checking == 0; }
    };
    using Table = std::unordered_map<std::string, Entry>;
    // The entry's failures within the window plus its attempts being checked.
    int load(Table& table, const std::string& key, Clock::time_point now);
    void end(Table& table, const std::string& key);
    // Drops the failures older than the window.
    void prune(Entry& entry, Clock::time_point now) const;
    void sweep(Table& table, Clock::time_point now);

    ThrottleLimits limits;
    std::mutex mutex;
    Table byName;
    Table byAddress;
};

}  // namespace gira::server
