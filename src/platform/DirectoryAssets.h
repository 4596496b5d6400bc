// Asset files read from a folder on disk. Names are relative: absolute names and names that
// climb out of the folder ("..") are refused, so a name can never reach outside the folder.
#pragma once

#include <filesystem>

#include "platform/AssetFiles.h"

namespace gira {

class DirectoryAssets final : public AssetFiles {
  public:
    explicit DirectoryAssets(std::filesystem::path root) : root_(std::move(root)) {}
    std::optional<std::string> read(const std::string& relativeName) const override;
    std::optional<std::uint64_t> size(const std::string& relativeName) const override;

    // The full path of a name inside the folder, or nothing when the name is not acceptable.
    std::optional<std::filesystem::path> resolve(const std::string& relativeName) const;

  private:
    std::filesystem::path root_;
};

}  // namespace gira
