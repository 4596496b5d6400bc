// The command line of gira-server, and the configuration file it may name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gira::server {

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;
    std::string db = "gira-server.db";
    int threads = 0;  // 0: chosen from the number of cores
    int64_t sessionTtl = 30 * 24 * 3600;
    bool allowLegacyClients = false;
    bool allowUnverifiedScores = false;
    std::string basePath = "/";
    int64_t maxConnectionsPerClient = 64;
    std::string tlsCert;  // with tlsKey: serve HTTPS
    std::string tlsKey;
    std::string redirectHost;  // empty: no plain-HTTP redirect listener
    uint16_t redirectPort = 0;
    std::string webDir;  // `--web DIR`: also serve the web game's page and files
    std::vector<std::string> trustedProxies;  // `--trusted-proxy ADDR`, as many as given
    bool help = false;
    std::optional<std::string> backupTo;  // `gira-server backup FILE`
    std::string configFile;               // `--config FILE`, read before the other flags
};

// Throws std::invalid_argument with a message for the user on a bad command line or a bad or
// unreadable configuration file. The file named by --config is applied first, so flags on the
// command line override it wherever they stand.
Options parseOptions(int argc, const char* const* argv);

// Applies a configuration file's text: `key = value` lines where the key is a flag's name
// without its dashes, switches take `true` or `false`, and lines starting with `#` are comments.
// Throws std::invalid_argument naming `fileName` and the line.
void applyConfig(Options& options, std::string_view text, const std::string& fileName);

const char* usageText();

}  // namespace gira::server
