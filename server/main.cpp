// gira-server: the game server. Parses the command line, opens the store, serves HTTP (or
// HTTPS) until SIGTERM or SIGINT.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "Options.h"
#include "api/GameApi.h"
#include "auth/Passwords.h"
#include "http/CpuBudget.h"
#include "http/Descriptors.h"
#include "http/HttpServer.h"
#include "store/SqliteStore.h"
#include "store/Store.h"

using namespace gira::server;

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "gira-server: %s\n%s", e.what(), usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    try {
        if (options.backupTo) {
            if (options.db.find("://") != std::string::npos) {
                throw std::runtime_error("backup copies a SQLite file; use pg_dump for PostgreSQL");
            }
            if (std::FILE* f = std::fopen(options.db.c_str(), "rb")) {
                std::fclose(f);
            } else {
                throw std::runtime_error("no database file " + options.db);
            }
            backupSqlite(options.db, *options.backupTo);
            std::printf("backup written to %s\n", options.backupTo->c_str());
            return 0;
        }
        // Each connection holds a descriptor: the soft limit (often 1024) would cap the server
        // far below what the machine allows.
        raiseDescriptorLimit();
        // The cores this process may use (affinity, cgroup quota), not the machine's: a login
        // costs one core for its whole hash, so the hash pool runs one per usable core but one
        // (at least one, at most 8, 64 MiB each): a flood of logins leaves a core to the I/O and
        // store threads, which also outrank the hashing threads on the others.
        unsigned cores = usableCpus();
        auto store = openStore(options.db);
        HttpConfig http;
        http.host = options.host;
        http.port = options.port;
        http.ioThreads =
            options.threads > 0 ? options.threads : static_cast<int>(std::min(4u, cores));
        http.hashThreads = hashThreadsFor(cores);
        http.basePath = options.basePath;
        http.maxConnectionsPerClient = static_cast<size_t>(options.maxConnectionsPerClient);
        http.tlsCert = options.tlsCert;
        http.tlsKey = options.tlsKey;
        http.redirectHost = options.redirectHost;
        http.redirectPort = options.redirectPort;
        http.webDir = options.webDir;
        http.trustedProxies = options.trustedProxies;
        http.handleSignals = true;
        PasswordHasher hasher(http.hashThreads);
        ApiConfig api;
        api.allowLegacyClients = options.allowLegacyClients;
        api.allowUnverifiedScores = options.allowUnverifiedScores;
        api.sessionTtlSeconds = options.sessionTtl;
        GameApi game(*store, hasher, api);
        HttpServer server(game, http);
        // An IPv6 host is written in brackets, so that HOST:PORT stays one address.
        auto address = [](const std::string& host, uint16_t port) {
            const bool ipv6 = host.find(':') != std::string::npos;
            return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
        };
        std::printf("listening on %s\n", address(options.host, server.port()).c_str());
        if (server.redirectPort() != 0) {
            std::printf("redirecting to https on %s\n",
                        address(options.redirectHost, server.redirectPort()).c_str());
        }
        std::fflush(stdout);
        server.run();
        std::fprintf(stderr, "gira-server: stopped\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gira-server: %s\n", e.what());
        return 1;
    }
}
