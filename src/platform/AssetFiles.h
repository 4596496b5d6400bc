// Files that come with the app, read by relative name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gira {

class AssetFiles {
  public:
    virtual ~AssetFiles() = default;
    virtual std::optional<std::string> read(const std::string& relativeName) const = 0;
    virtual std::optional<std::uint64_t> size(const std::string& relativeName) const = 0;
};

}  // namespace gira
