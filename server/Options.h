// The command line of gira-server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gira::server {

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;
    std::string db = "gira-server.db";
    int threads = 0;  // 0: chosen from the number of cores
    int64_t sessionTtl = 30 * 24 * 3600;
    bool allowLegacyClients = false;
    std::string basePath = "/";
    std::string tlsCert;  // with tlsKey: serve HTTPS
    std::string tlsKey;
    std::string redirectHost;  // empty: no plain-HTTP redirect listener
    uint16_t redirectPort = 0;
    std::string webDir;  // `--web DIR`: also serve the web game's page and files
    bool help = false;
    std::optional<std::string> backupTo;  // `gira-server backup FILE`
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options parseOptions(int argc, const char* const* argv);
const char* usageText();

}  // namespace gira::server
