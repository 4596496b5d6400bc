// The guest's local record "scoreData": eight keys on a persistent key-value record, each write
// durable before it returns, or inside a player action with the rest of that action.
#pragma once

#include <optional>
#include <string>

#include "platform/KeyValueRecord.h"
#include "platform/Value.h"

namespace gira {

class GuestStore {
  public:
    explicit GuestStore(KeyValueRecord& record) : record_(record) {}

    std::optional<Value> read(const std::string& key) const { return record_.get(key); }
    bool write(const std::string& key, const Value& value) { return record_.put(key, value); }
    bool holds(const std::string& key) const { return record_.get(key).has_value(); }
    // The record itself, for batching one action's writes.
    KeyValueRecord& record() { return record_; }

  private:
    KeyValueRecord& record_;
};

}  // namespace gira
