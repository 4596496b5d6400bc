// The web game's files (`gira-server --web DIR`): GET of a file under DIR ("/" is index.html)
// with its media type, gzip-compressed when the client accepts it and the type gains from it,
// and an ETag from the file's size and time with "no-cache", so a browser keeps its copy but
// asks each time and a new build replaces the old at once. Only plain names below DIR are
// served: no "..", no hidden names, no links leading out of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gira::server {

struct StaticReply {
    int status = 200;  // 200, or 304 when the client's copy is current
    std::string body;
    std::string type;
    std::string etag;
    bool gzip = false;
};

class StaticFiles {
  public:
    // Throws std::runtime_error when `root` is not a folder.
    explicit StaticFiles(const std::filesystem::path& root);

    // Nothing when the target names no file here. `acceptEncoding` and `ifNoneMatch` are the
    // request's headers (empty when absent).
    std::optional<StaticReply> get(std::string_view target, std::string_view acceptEncoding,
                                   std::string_view ifNoneMatch) const;

    static std::string typeOf(const std::filesystem::path& file);
    // Whether an Accept-Encoding header allows gzip (a "gzip" or "*" token whose q is not 0).
    static bool acceptsGzip(std::string_view acceptEncoding);

  private:
    struct Packed {
        std::string etag;
        std::string gzip;
    };
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Packed> gzipped_;  // by file, while its ETag holds
};

// gzip (RFC 1952) of `data`; throws std::runtime_error when compression fails.
std::string gzipOf(std::string_view data);

}  // namespace gira::server
