// A persistent local key-value record. Each put is durable before it returns.
#pragma once

#include <optional>
#include <string>

#include "platform/Value.h"

namespace gira {

class KeyValueRecord {
  public:
    virtual ~KeyValueRecord() = default;
    // Nothing when the record holds no value under the key.
    virtual std::optional<Value> get(const std::string& key) const = 0;
    // Stores and, where the record keeps a file, persists; false when the value could not be
    // stored at all.
    virtual bool put(const std::string& key, const Value& value) = 0;
};

}  // namespace gira
