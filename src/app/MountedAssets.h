// Asset files from folders on disk, each mounted under a name prefix ("charts/" -> the chart
// folder, "" -> the assets folder). Names with ".." or an absolute path are refused.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/AssetFiles.h"

namespace gira {

class MountedAssets final : public AssetFiles {
public:
    void mount(std::string prefix, std::filesystem::path dir) {
        mounts_.emplace_back(std::move(prefix), std::move(dir));
    }
    std::optional<std::string> read(const std::string& name) const override {
        auto path = resolve(name);
        if (!path) return std::nullopt;
        std::ifstream in(*path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::optional<std::uint64_t> size(const std::string& name) const override {
        auto path = resolve(name);
        if (!path) return std::nullopt;
        std::error_code ec;
        const auto n = std::filesystem::file_size(*path, ec);
        if (ec) return std::nullopt;
        return n;
    }
    std::optional<std::filesystem::path> resolve(const std::string& name) const {
        const std::filesystem::path rel(name);
        if (rel.is_absolute()) return std::nullopt;
        for (const auto& part : rel) {
            if (part == "..") return std::nullopt;
        }
        for (const auto& [prefix, dir] : mounts_) {
            if (name.rfind(prefix, 0) != 0) continue;
            auto path = dir / name.substr(prefix.size());
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec)) return path;
        }
        return std::nullopt;
    }

private:
    std::vector<std::pair<std::string, std::filesystem::path>> mounts_;
};

}  // namespace gira
