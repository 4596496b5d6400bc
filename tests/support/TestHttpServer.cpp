/*
 * Serves scripted HTTP replies over real loopback sockets. The accepting thread hands each
 * connection to a thread running serve(), which calls serveOne() until the connection is finished:
 * it reads one request, records it, looks up the path's responder and writes the reply. The test's
 * thread and the serving threads share the responders, the recorded requests and the thread list,
 * all guarded by mutex_. Blocking waits are cut into short polls or tied to a condition variable
 * so that stop_ is noticed soon.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace gira::test {

namespace {

// Port 0 lets the kernel pick a free port, which getsockname then reads back into `port`. Throws
// when the socket can't be set up; otherwise the caller owns the returned descriptor.
int listenOn127(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

bool writeAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has
        // gone away into an error return; without it SIGPIPE could end the whole test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int closedPort() {
    int port = 0;
    const int fd = listenOn127(port);
    ::close(fd);
    return port;
}

TestHttpServer::TestHttpServer() {
    // A proxy taken from the environment must not stand between a test and its server.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // Listening starts before the thread does, so the port is known and clients can connect as
    // soon as the constructor returns.
    listenFd_ = listenOn127(port_);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    {
        // stop_ is set under the mutex so that a thread in sleepUnlessStopped() can't miss the
        // notification between testing stop_ and going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    // The acceptor goes first: once it has ended, no further connection threads can be added.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // The threads are moved out and joined without the lock, because they need mutex_
        // themselves to finish.
        connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
    ::close(listenFd_);
}

std::string TestHttpServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void TestHttpServer::script(const std::string& path, ScriptedReply reply) {
    respond(path, [reply](const ServedRequest&) { return reply; });
}

void TestHttpServer::respond(const std::string& path, Responder responder) {
    std::lock_guard lock(mutex_);
    responders_[path] = std::move(responder);
}

std::vector<ServedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<ServedRequest> TestHttpServer::requestsTo(const std::string& path) const {
    std::vector<ServedRequest> out;
    for (auto& r : requests()) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

std::size_t TestHttpServer::count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void TestHttpServer::acceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // Waits at most 20 ms at a time, since a plain blocking accept would not notice stop_.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex_);
        const int connection = ++accepted_;
        // The descriptor and number are captured by value because both locals end with this pass
        // of the loop. Finished threads stay in the list until the destructor joins them.
        connections_.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

bool TestHttpServer::sleepUnlessStopped(int ms) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value, so the result is false when the stop cut the delay
    // short. The mutex is released during the wait, and other connections carry on.
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

ScriptedReply TestHttpServer::replyFor(const ServedRequest& request) {
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        auto it = responders_.find(request.path);
        // Copied so that it runs after the lock is released: a responder may then take its time or
        // call requests() without a deadlock.
        if (it != responders_.end()) responder = it->second;
    }
    if (!responder) return ScriptedReply{404, "", 0, 0};
    return responder(request);
}

void TestHttpServer::serve(int fd, int connection) {
    // Requests one after another on this connection, until a reply closes it.
    std::string data;
    // `data` outlives each call because one read may also bring in the start of the next request.
    while (serveOne(fd, connection, data)) {
    }
    ::close(fd);
}

bool TestHttpServer::serveOne(int fd, int connection, std::string& data) {
    // Read the head, then as much body as Content-Length says; give up on a silent peer.
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    char buffer[8192];
    while (!stop_) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::string head = lower(data.substr(0, headEnd));
                const auto at = head.find("\r\ncontent-length:");
                if (at != std::string::npos) {
                    // 17 is the length of "\r\ncontent-length:", and strtoul skips the space after
                    // it. The leading line break keeps the search from matching the end of a
                    // longer header name. Without the header, `wanted` stays 0.
                    wanted = std::strtoul(head.c_str() + at + 17, nullptr, 10);
                }
            }
        }
        // The 4 is the blank line "\r\n\r\n": with headEnd at 100 and a body of 20, the request is
        // complete at 124 bytes.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 20);
        if (ready == 0) continue;
        const ssize_t n = ready < 0 ? -1 : ::recv(fd, buffer, sizeof buffer, 0);
        // 0 means the peer closed and a negative value an error; a request cut off this way is not
        // recorded.
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    if (stop_) return false;

    ServedRequest request;
    std::size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    // "POST /saveItems.php HTTP/1.1" has its spaces at 4 and 19, giving the method "POST" and the
    // path "saveItems.php". A query string would stay part of the path.
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.find(' ', sp1 + 1);
    request.method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    request.path = target.empty() || target[0] != '/' ? target : target.substr(1);
    std::size_t pos = lineEnd + 2;
    while (pos < headEnd) {
        const std::size_t end = data.find("\r\n", pos);
        const std::string line = data.substr(pos, end - pos);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            // A header that comes twice keeps its last value.
            request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
        pos = end + 2;
    }
    request.body = data.substr(headEnd + 4, wanted);
    request.fields = form::decode(request.body);
    request.connection = connection;
    // Removes just this request; bytes read beyond it stay for the next call.
    data.erase(0, headEnd + 4 + wanted);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the reply is made, so a client that has its answer will find its request
        // here, and dropped requests count too.
        requests_.push_back(request);
    }

    ScriptedReply reply = replyFor(request);
    // The delay comes before the drop, so a reply with both closes the connection late.
    if (reply.delayMs > 0 && !sleepUnlessStopped(reply.delayMs)) return false;
    if (reply.drop) return false;
    std::string body = reply.body;
    if (body.size() < reply.padTo) body.append(reply.padTo - body.size(), 'x');
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                      "\r\nContent-Type: " + reply.contentType + "\r\n";
    if (!reply.keepAlive) out += "Connection: close\r\n";
    if (reply.status == 302) out += "Location: /elsewhere\r\n";
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // A body of 10000 bytes goes out as pieces of 4096, 4096 and 1808, with the sizes in hex:
        // 1000, 1000 and 710. An empty body sends just the closing zero chunk.
        for (std::size_t at = 0; at < body.size(); at += 4096) {
            const std::string piece = body.substr(at, 4096);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        out += "0\r\n\r\n";
    } else {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    if (!writeAll(fd, out)) return false;
    // Otherwise the sending side is shut first, which marks the end of the reply, and up to 200 ms
    // are left for the client to react before serve() closes the socket.
    if (reply.keepAlive) return true;
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away.
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 200);
    return false;
}

}  // namespace gira::test
