// HTTP/1.1 front of the game server on Boost.Beast: a few I/O threads, the nine POST paths
// under a base path, GET /healthz and GET /metrics, the web game's files when a folder is given,
// size limits, time-outs, keep-alive, one log line per request and a graceful stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace gira::server {

class GameApi;

struct HttpConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;  // 0: any free port
    int ioThreads = 2;
    int workThreads = 32;       // store calls block here while their transaction commits
    int hashThreads = 2;        // password hashing; also bounds hashes running at once
    size_t maxHashQueue = 256;  // logins and registrations waiting beyond this get 503
    std::string basePath = "/";
    size_t bodyLimit = 8 * 1024;
    size_t headerLimit = 8 * 1024;
    std::chrono::seconds readTimeout{10};   // for the rest of a request once it has begun
    std::chrono::seconds idleTimeout{30};   // for a kept-alive connection between requests
    std::chrono::seconds drainTimeout{10};  // longest a stop waits for requests in flight
    bool handleSignals = false;             // SIGTERM and SIGINT stop the server
    bool logRequests = true;                // one line per request on stderr
    std::string webDir;  // non-empty: GET of other paths serves the web game's files from here
};

class HttpServer {
  public:
    // Binds and listens at once; throws std::runtime_error when it cannot.
    HttpServer(GameApi& api, HttpConfig config);
    ~HttpServer();

    uint16_t port() const;
    // Serves until stop() or a signal, then finishes the requests in flight and returns.
    void run();
    // Thread-safe; may be called before, during or after run().
    void stop();

    struct Impl;  // the I/O loop, the pools and the open connections

  private:
    std::shared_ptr<Impl> impl;
};

// "/" stays "/"; "gira" and "/gira" become "/gira/".
std::string normalizeBasePath(std::string path);

}  // namespace gira::server
