// An in-memory key-value record for tests: every put "persists" at once.
#pragma once

#include <map>

#include "platform/KeyValueRecord.h"

namespace gira {

class MemoryRecord final : public KeyValueRecord {
  public:
    std::optional<Value> get(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool put(const std::string& key, const Value& value) override {
        if (failWrites) return false;
        values_[key] = value;
        ++writes;
        return true;
    }
    void erase(const std::string& key) { values_.erase(key); }

    bool failWrites = false;
    int writes = 0;

  private:
    std::map<std::string, Value> values_;
};

}  // namespace gira
