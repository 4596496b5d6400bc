// One thread, one queue: every event (display tick, timer tick, tap, key, network completion)
// is dispatched in (time, sequence) order and runs to its end before the next one starts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "engine/Time.h"

namespace gira {

class Scheduler {
  public:
    using EventId = std::uint64_t;
    using Action = std::function<void()>;

    // Queues an action for time `at` (never earlier than the current dispatch time).
    EventId post(TimeUs at, Action action);
    // Queues an action for the current time, after everything already due now.
    EventId postNow(Action action) { return post(now_, std::move(action)); }
    // Removes a queued event; false when it already ran or was never queued.
    bool cancel(EventId id);

    // Dispatches every event due at or before `until`, in order, then sets the time to `until`.
    // Events that dispatched actions post for times <= until run in the same call.
    void runUntil(TimeUs until);
    // Sets the current time without dispatching (used when an input event is handled at its own
    // timestamp after everything due before it has run).
    void advanceTo(TimeUs t);

    // The time of the event being dispatched, or the time the scheduler was last run to.
    TimeUs now() const { return now_; }
    bool empty() const { return queue_.empty(); }
    std::size_t pending() const { return queue_.size(); }
    // Time of the earliest queued event; only meaningful when !empty().
    TimeUs nextTime() const { return queue_.begin()->first.first; }

  private:
    using Key = std::pair<TimeUs, std::uint64_t>;
    std::map<Key, Action> queue_;
    std::map<EventId, Key> keys_;
    std::uint64_t sequence_ = 0;
    TimeUs now_ = 0;
};

}  // namespace gira
