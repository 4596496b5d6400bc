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
    // Stores and persists; false when the write could not be made durable.
    virtual bool put(const std::string& key, const Value& value) = 0;
};

}  // namespace gira
