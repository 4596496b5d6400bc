// HTTP/1.1 front of the game server on Boost.Beast: a few I/O threads, the nine POST paths
// under a base path, GET /healthz and GET /metrics, the web game's files when a folder is given,
// size limits, time-outs, keep-alive, one log line per request and a graceful stop. With a
// certificate and key it speaks HTTPS only, optionally with a second, plain listener that
// redirects to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gira::server {

class GameApi;

struct HttpConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;  // 0: any free port
    int ioThreads = 2;
    int workThreads = 32;  // store calls block here while their transaction commits
    // Password hashing, at a lower priority than the other threads (nice 10 above the
    // process's); also bounds the hashes running at once.
    int hashThreads = 2;
    size_t maxHashQueue = 256;  // logins and registrations waiting beyond this get 503
    std::string basePath = "/";
    size_t bodyLimit = 8 * 1024;
    size_t headerLimit = 8 * 1024;
    // Open connections from one client address; more are answered 503 and closed at once.
    size_t maxConnectionsPerClient = 64;
    // Open connections in all; 0: from the descriptor limit, less a reserve. At the limit a
    // new connection takes the place of an idle one, or is answered 503 when none is idle.
    size_t maxConnections = 0;
    std::chrono::seconds readTimeout{10};   // for the rest of a request once it has begun
    std::chrono::seconds idleTimeout{30};   // for a kept-alive connection between requests
    std::chrono::seconds drainTimeout{10};  // longest a stop waits for requests in flight
    bool handleSignals = false;             // SIGTERM and SIGINT stop the server
    bool logRequests = true;                // one line per request on stderr
    // Both set: the listener speaks HTTPS (PEM files; the certificate file may hold the chain).
    // SIGHUP (with handleSignals) reads them again.
    std::string tlsCert;
    std::string tlsKey;
    // Set (HTTPS only): plain HTTP here gets a redirect to the HTTPS address.
    std::string redirectHost;
    uint16_t redirectPort = 0;  // 0: any free port
    std::string webDir;  // non-empty: GET of other paths serves the web game's files from here
    // Load balancers in front (IP addresses, as the socket reports them): a request that comes
    // from one is the client's whose address is the last entry of its X-Forwarded-For header,
    // for the login throttle and the request log, and a balancer's connections are not held to
    // maxConnectionsPerClient (it carries every player's).
    std::vector<std::string> trustedProxies;
};

class HttpServer {
  public:
    // Binds and listens at once, and loads the certificate and key; throws std::runtime_error
    // when it cannot.
    HttpServer(GameApi& api, HttpConfig config);
    ~HttpServer();  // NOLINT(bugprone-exception-escape): see the definition

    uint16_t port() const;
    uint16_t redirectPort() const;  // 0 without a redirect listener
    // Reads the certificate and key again for the handshakes to come; connections already open
    // keep theirs. On a failure the old ones stay and the reason is returned. Thread-safe.
    std::optional<std::string> reloadTls();
    // Serves until stop() or a signal, then finishes the requests in flight and returns.
    void run();
    // Thread-safe; may be called before, during or after run().
    void stop();

    struct Impl;  // the I/O loop, the pools and the open connections

  private:
    std::shared_ptr<Impl> impl_;
};

// "/" stays "/"; "gira" and "/gira" become "/gira/".
std::string normalizeBasePath(std::string path);

}  // namespace gira::server
