// A small HTTP/1.1 server for tests: listens on 127.0.0.1 at an ephemeral port, answers each
// path with a scripted reply (status, body, delay, size, kept alive or dropped unanswered) and
// records every request it received.
// One thread accepts; each connection gets its own thread, so a delayed reply holds up nothing
// else. Stops (and joins its threads) when destroyed, cutting any delay short.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/FormCodec.h"

namespace gira::test {

struct ServedRequest {
    std::string method;
    std::string path;                            // without the leading "/"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    form::Values fields;  // the body decoded
    int connection = 0;   // which accepted connection it came on: 1, 2, ...
};

struct ScriptedReply {
    int status = 200;
    std::string body;
    int delayMs = 0;        // wait before answering
    std::size_t padTo = 0;  // pad the body with 'x' to this many bytes (oversize replies)
    std::string contentType = "application/x-www-form-urlencoded";
    bool chunked = false;  // send the body chunked, with no Content-Length
    // Answer without "Connection: close" and wait for the next request on the connection.
    bool keepAlive = false;
    // Read the request, then close the connection without a byte of reply.
    bool drop = false;
};

class TestHttpServer {
  public:
    using Responder = std::function<ScriptedReply(const ServedRequest&)>;

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/"
    std::string base() const;

    // The reply for a path (without "/"); unscripted paths get 404.
    void script(const std::string& path, ScriptedReply reply);
    void respond(const std::string& path, Responder responder);

    std::vector<ServedRequest> requests() const;
    std::vector<ServedRequest> requestsTo(const std::string& path) const;
    std::size_t count() const;

  private:
    void acceptLoop();
    void serve(int fd, int connection);
    // Reads and answers one request (`data` holds bytes read ahead); false once the connection
    // is done with.
    bool serveOne(int fd, int connection, std::string& data);
    ScriptedReply replyFor(const ServedRequest& request);
    bool sleepUnlessStopped(int ms);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, Responder> responders_;
    std::vector<ServedRequest> requests_;
    std::vector<std::thread> connections_;
    int accepted_ = 0;
    std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
int closedPort();

}  // namespace gira::test
