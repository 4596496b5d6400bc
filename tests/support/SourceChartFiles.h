// Test helper: the app's files as the game reads them, served from the source tree, so tests see
// the committed charts under their run-time names ("charts/<LevelKey>.chart").
#pragma once

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/AssetFiles.h"

namespace gira::testing {

class SourceChartFiles final : public AssetFiles {
  public:
    std::optional<std::string> read(const std::string& name) const override {
        if (auto it = overrides.find(name); it != overrides.end()) return it->second;
        const std::string prefix = "charts/";
        if (name.rfind(prefix, 0) != 0 || name.find("..") != std::string::npos) {
            return std::nullopt;
        }
        std::ifstream in(std::string(GIRA_SOURCE_CHARTS) + "/" + name.substr(prefix.size()),
                         std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::optional<std::uint64_t> size(const std::string& name) const override {
        auto text = read(name);
        if (!text) return std::nullopt;
        return text->size();
    }
    // Files that replace (or add to) the source tree's, by run-time name.
    std::map<std::string, std::string> overrides;
};

}  // namespace gira::testing
