// Asset files from several folders, each mounted under a name prefix ("charts/" -> the chart
// folder, "" -> the assets folder); the first mount whose prefix fits and that holds the file
// serves it. Each folder refuses names that climb out of it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/DirectoryAssets.h"

namespace gira {

class MountedAssets final : public AssetFiles {
  public:
    void mount(std::string prefix, std::filesystem::path dir) {
        mounts_.emplace_back(std::move(prefix), DirectoryAssets(std::move(dir)));
    }
    std::optional<std::string> read(const std::string& name) const override {
        for (const auto& [prefix, dir] : mounts_) {
            if (name.rfind(prefix, 0) != 0) continue;
            if (auto text = dir.read(name.substr(prefix.size()))) return text;
        }
        return std::nullopt;
    }
    std::optional<std::uint64_t> size(const std::string& name) const override {
        for (const auto& [prefix, dir] : mounts_) {
            if (name.rfind(prefix, 0) != 0) continue;
            if (auto n = dir.size(name.substr(prefix.size()))) return n;
        }
        return std::nullopt;
    }

  private:
    std::vector<std::pair<std::string, DirectoryAssets>> mounts_;
};

}  // namespace gira
