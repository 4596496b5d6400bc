// A set of named handlers, each held at most once: binding a handler whose id the set already
// holds changes nothing, so a set-up that runs on every entry never doubles a reaction.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gira {

class HandlerSet {
  public:
    using Fn = std::function<void()>;

    // Returns false (and keeps the first binding) when `id` is already bound.
    bool bind(const std::string& id, Fn fn) {
        if (holds(id)) return false;
        handlers_.push_back({id, std::move(fn), true});
        return true;
    }
    bool unbind(const std::string& id) {
        auto it = find(id);
        if (it == handlers_.end()) return false;
        it->live = false;  // removed after the current emit, so iteration stays valid
        if (depth_ == 0) compact();
        return true;
    }
    bool holds(const std::string& id) const {
        return std::any_of(handlers_.begin(), handlers_.end(),
                           [&](const Entry& e) { return e.live && e.id == id; });
    }
    std::size_t size() const {
        return static_cast<std::size_t>(std::count_if(handlers_.begin(), handlers_.end(),
                                                      [](const Entry& e) { return e.live; }));
    }
    void clear() {
        for (auto& e : handlers_) e.live = false;
        if (depth_ == 0) compact();
    }

    // Runs every handler bound at the moment of the call, in binding order. A handler may bind
    // or unbind (itself included); handlers bound during the emit run from the next emit on.
    void emit() {
        const std::size_t n = handlers_.size();
        ++depth_;
        for (std::size_t i = 0; i < n && i < handlers_.size(); ++i) {
            if (!handlers_[i].live) continue;
            Fn fn = handlers_[i].fn;  // copy: the handler may unbind itself
            fn();
        }
        if (--depth_ == 0) compact();
    }

  private:
    struct Entry {
        std::string id;
        Fn fn;
        bool live;
    };
    std::vector<Entry>::iterator find(const std::string& id) {
        return std::find_if(handlers_.begin(), handlers_.end(),
                            [&](const Entry& e) { return e.live && e.id == id; });
    }
    void compact() {
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                       [](const Entry& e) { return !e.live; }),
                        handlers_.end());
    }
    std::vector<Entry> handlers_;
    int depth_ = 0;
};

}  // namespace gira
