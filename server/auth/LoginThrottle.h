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

// The counts behind the throttle: kept in this process (LoginThrottle), or shared by every
// server on one database (the PostgreSQL store's).
class Throttle {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~Throttle() = default;

    // Whether an attempt now would be refused; takes nothing (the quick answer before queuing,
    // on an I/O thread: it never waits for a database).
    virtual bool blocked(const std::string& nameKey, const std::string& address,
                         Clock::time_point now) = 0;
    // Takes a place for an attempt about to be checked; false, taking nothing, when it is
    // refused. Every admitted attempt ends with exactly one of the three calls below.
    virtual bool admit(const std::string& nameKey, const std::string& address,
                       Clock::time_point now) = 0;
    virtual void failed(const std::string& nameKey, const std::string& address,
                        Clock::time_point now) = 0;
    // A right password clears the name's failures (not the address's).
    virtual void succeeded(const std::string& nameKey, const std::string& address) = 0;
    // The check could not be made (the store failed): the attempt counts as nothing.
    virtual void abandoned(const std::string& nameKey, const std::string& address) = 0;
};

class LoginThrottle final : public Throttle {
  public:
    explicit LoginThrottle(ThrottleLimits limits) : limits_(limits) {}

    bool blocked(const std::string& nameKey, const std::string& address,
                 Clock::time_point now) override;
    bool admit(const std::string& nameKey, const std::string& address,
               Clock::time_point now) override;
    void failed(const std::string& nameKey, const std::string& address,
                Clock::time_point now) override;
    void succeeded(const std::string& nameKey, const std::string& address) override;
    void abandoned(const std::string& nameKey, const std::string& address) override;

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

    ThrottleLimits limits_;
    std::mutex mutex_;
    Table byName_;
    Table byAddress_;
};

}  // namespace gira::server
