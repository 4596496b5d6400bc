// The bookkeeping of a record's batches (see KeyValueRecord): how deep the open batch is, its
// puts (the last one per key), and whether a batch inside it rolled back.
#pragma once

#include <map>
#include <string>

#include "platform/Value.h"

namespace gira {

class BatchedPuts {
  public:
    using Puts = std::map<std::string, Value>;
    enum class End { Joined, Store, Dropped };

    bool open() const { return depth_ > 0; }
    void begin() { ++depth_; }
    void put(const std::string& key, const Value& value) { puts_[key] = value; }
    // A record's put: held for the open batch (true), or false when none is open and the record
    // stores the value itself.
    bool hold(const std::string& key, const Value& value) {
        if (!open()) return false;
        put(key, value);
        return true;
    }
    // The batch's own value under the key, or null.
    const Value* find(const std::string& key) const {
        auto it = puts_.find(key);
        return it == puts_.end() ? nullptr : &it->second;
    }
    // One commit: Joined inside an outer batch; Store (with the puts in `out`) for the outermost
    // commit of a batch nothing rolled back; Dropped when something did (or none was open).
    End commit(Puts& out) {
        if (depth_ == 0) return End::Dropped;
        if (--depth_ > 0) return dropped_ ? End::Dropped : End::Joined;
        const bool dropped = dropped_;
        out = std::move(puts_);
        clear();
        return dropped ? End::Dropped : End::Store;
    }
    // A record's commit: true for a batch that joins an outer one or put nothing, false for a
    // dropped one; the outermost commit of a kept batch stores its puts with `store` (which
    // says whether they were kept).
    template <class Store>
    bool commitWith(Store&& store) {
        Puts puts;
        switch (commit(puts)) {
            case End::Joined:
                return true;
            case End::Dropped:
                return false;
            case End::Store:
                break;
        }
        return puts.empty() || store(puts);
    }
    void rollback() {
        if (depth_ == 0) return;
        dropped_ = true;
        puts_.clear();
        if (--depth_ == 0) clear();
    }

  private:
    void clear() {
        puts_.clear();
        dropped_ = false;
    }
    int depth_ = 0;
    bool dropped_ = false;
    Puts puts_;
};

}  // namespace gira
