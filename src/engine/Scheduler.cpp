#include "engine/Scheduler.h"

namespace gira {

Scheduler::EventId Scheduler::post(TimeUs at, Action action) {
    if (at < now_) at = now_;
    const EventId id = ++sequence_;
    const Key key{at, id};
    queue_.emplace(key, std::move(action));
    keys_.emplace(id, key);
    return id;
}

bool Scheduler::cancel(EventId id) {
    auto it = keys_.find(id);
    if (it == keys_.end()) return false;
    queue_.erase(it->second);
    keys_.erase(it);
    return true;
}

void Scheduler::runUntil(TimeUs until) {
    while (!queue_.empty() && queue_.begin()->first.first <= until) {
        auto node = queue_.extract(queue_.begin());
        keys_.erase(node.key().second);
        if (node.key().first > now_) now_ = node.key().first;
        node.mapped()();
    }
    if (until > now_) now_ = until;
}

void Scheduler::advanceTo(TimeUs t) {
    if (t > now_) now_ = t;
}

}  // namespace gira
