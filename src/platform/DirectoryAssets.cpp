#include "platform/DirectoryAssets.h"

#include <fstream>
#include <sstream>

namespace gira {

std::optional<std::filesystem::path> DirectoryAssets::resolve(
    const std::string& relativeName) const {
    if (relativeName.empty() || relativeName.find('\0') != std::string::npos) return std::nullopt;
    const std::filesystem::path rel(relativeName);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    return root_ / rel;
}

std::optional<std::string> DirectoryAssets::read(const std::string& relativeName) const {
    const auto path = resolve(relativeName);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

std::optional<std::uint64_t> DirectoryAssets::size(const std::string& relativeName) const {
    const auto path = resolve(relativeName);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    const auto n = std::filesystem::file_size(*path, ec);
    if (ec) return std::nullopt;
    return n;
}

}  // namespace gira
