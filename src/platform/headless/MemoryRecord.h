// An in-memory key-value record for tests: every put "persists" at once, and a batch's puts all
// at its commit.
#pragma once

#include <map>

#include "platform/BatchedPuts.h"
#include "platform/KeyValueRecord.h"

namespace gira {

class MemoryRecord final : public KeyValueRecord {
  public:
    std::optional<Value> get(const std::string& key) const override {
        if (const Value* v = batch_.find(key)) return *v;
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool put(const std::string& key, const Value& value) override {
        if (failWrites) return false;
        if (batch_.hold(key, value)) return true;
        values_[key] = value;
        ++writes;
        ++commits;
        return true;
    }
    void begin() override { batch_.begin(); }
    bool commit() override {
        return batch_.commitWith([this](BatchedPuts::Puts& puts) {
            if (failWrites) return false;
            for (auto& [key, value] : puts) values_[key] = std::move(value);
            writes += static_cast<int>(puts.size());
            ++commits;
            return true;
        });
    }
    void rollback() override { batch_.rollback(); }
    void erase(const std::string& key) { values_.erase(key); }

    bool failWrites = false;
    int writes = 0;   // values stored
    int commits = 0;  // durable transactions: a put on its own, or a batch
    bool inBatch() const { return batch_.open(); }
    bool batchOpen() const override { return batch_.open(); }

  private:
    std::map<std::string, Value> values_;
    BatchedPuts batch_;
};

}  // namespace gira
