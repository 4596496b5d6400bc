#include "http/StaticFiles.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace gira::server {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The target's path as names below the root; nothing when it climbs, hides or escapes.
std::optional<fs::path> relativePath(std::string_view target) {
    if (target.empty() || target.front() != '/') return std::nullopt;
    if (target == "/") return fs::path("index.html");
    fs::path rel;
    std::string_view rest = target.substr(1);
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        // Plain names only: no empty, dot-led ("..", ".git"), escaped or control-bearing parts.
        if (name.empty() || name.front() == '.') return std::nullopt;
        for (char c : name) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F || c == '\\' || c == '%' || c == ':') return std::nullopt;
        }
        rel /= std::string(name);
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    return rel;
}

bool compressible(const std::string& type) {
    return type.rfind("text/", 0) == 0 || type == "application/wasm" ||
           type == "application/json" || type == "application/manifest+json" ||
           type == "application/octet-stream" || type == "image/svg+xml";
}

}  // namespace

std::string gzipOf(std::string_view data) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip: cannot start");
    }
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const auto written = out.size() - z.avail_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip: did not finish");
    out.resize(written);
    return out;
}

StaticFiles::StaticFiles(const fs::path& root) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_, ec)) {
        throw std::runtime_error("--web: " + root.string() + " is not a folder");
    }
}

std::string StaticFiles::typeOf(const fs::path& file) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".script", "text/plain; charset=utf-8"},
        {".ogg", "audio/ogg"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    };
    const auto it = kTypes.find(lower(file.extension().string()));
    return it != kTypes.end() ? it->second : "application/octet-stream";
}

bool StaticFiles::acceptsGzip(std::string_view header) {
    while (!header.empty()) {
        const auto comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? "" : header.substr(comma + 1);
        const auto semi = item.find(';');
        const std::string coding = lower(trim(item.substr(0, semi)));
        if (coding != "gzip" && coding != "*") continue;
        bool refused = false;
        if (semi != std::string_view::npos) {
            const std::string params = lower(item.substr(semi + 1));
            const auto q = params.find("q=");
            if (q != std::string::npos) refused = std::strtod(params.c_str() + q + 2, nullptr) <= 0;
        }
        if (!refused) return true;
    }
    return false;
}

std::optional<StaticReply> StaticFiles::get(std::string_view target,
                                            std::string_view acceptEncoding,
                                            std::string_view ifNoneMatch) const {
    const auto rel = relativePath(target);
    if (!rel) return std::nullopt;
    std::error_code ec;
    const fs::path file = fs::canonical(root_ / *rel, ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    // A link may not lead out of the folder.
    const auto [rootEnd, unused] = std::mismatch(root_.begin(), root_.end(), file.begin());
    if (rootEnd != root_.end()) return std::nullopt;

    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    StaticReply reply;
    reply.type = typeOf(file);
    const bool gzip = compressible(reply.type) && acceptsGzip(acceptEncoding);
    reply.etag = "\"" + std::to_string(size) + "-" +
                 std::to_string(time.time_since_epoch().count()) + (gzip ? "-gz" : "") + "\"";
    reply.gzip = gzip;
    if (!ifNoneMatch.empty()) {
        // Any of the listed tags (or "*") matching means the client's copy is current.
        std::string_view list = ifNoneMatch;
        while (!list.empty()) {
            const auto comma = list.find(',');
            const std::string_view tag = trim(list.substr(0, comma));
            list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
            if (tag == reply.etag || tag == "*" || tag == "W/" + reply.etag) {
                reply.status = 304;
                return reply;
            }
        }
    }

    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    reply.body = bytes.str();
    if (gzip) {
        const std::string key = file.string();
        std::lock_guard lock(mutex_);
        auto it = gzipped_.find(key);
        if (it == gzipped_.end() || it->second.etag != reply.etag) {
            gzipped_[key] = Packed{reply.etag, gzipOf(reply.body)};
            it = gzipped_.find(key);
        }
        reply.body = it->second.gzip;
    }
    return reply;
}

}  // namespace gira::server
