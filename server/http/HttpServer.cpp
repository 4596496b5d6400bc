#include "http/HttpServer.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <unordered_map>

#include "api/GameApi.h"
#include "http/Descriptors.h"
#include "http/LoopInbox.h"
#include "http/Metrics.h"
#include "http/Redirect.h"
#include "http/RequestLog.h"
#include "http/StaticFiles.h"
#include "http/TlsContext.h"

namespace gira::server {

using Clock = std::chrono::steady_clock;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// The metrics label the routes first and count the API's results as their first outcomes.
static_assert(kPathHealth == kRouteCount);
static_assert(static_cast<int>(HttpOutcome::Ok) == static_cast<int>(Result::Ok) &&
              static_cast<int>(HttpOutcome::Error) == static_cast<int>(Result::Error) &&
              static_cast<int>(HttpOutcome::Taken) == static_cast<int>(Result::Taken) &&
              static_cast<int>(HttpOutcome::Unauthorized) ==
                  static_cast<int>(Result::Unauthorized) &&
              static_cast<int>(HttpOutcome::Throttled) == static_cast<int>(Result::Throttled) &&
              static_cast<int>(HttpOutcome::Failed) == static_cast<int>(Result::Failed));

std::string normalizeBasePath(std::string path) {
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    if (path.back() != '/') path.push_back('/');
    return path;
}

namespace {

// Password hashing runs below the I/O, work and store threads: a hash thread gives way to them
// whenever they want a core, and has the cores to itself when they do not. Linux niceness is
// per thread; raising it (10 above the process's, at most 19) needs no privilege. Once per
// thread.
constexpr int kHashNiceAbove = 10;
void lowerThisThread() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0) return;
    // A failure leaves the thread as it was: slower saves under a login flood, nothing worse.
    [[maybe_unused]] int rc = setpriority(PRIO_PROCESS, tid, std::min(now + kHashNiceAbove, 19));
}

// What the server's stop needs of a connection, whatever stream it runs on.
class LiveConnection : public std::enable_shared_from_this<LiveConnection> {
  public:
    virtual ~LiveConnection() = default;
    // An idle connection closes now, a busy one after its reply.
    virtual void closeIfIdle() = 0;
    // To make room for a new connection: one that is idle or still receiving its request's
    // body closes now; one whose request has come whole is left to finish.
    virtual void closeIfWaiting() = 0;

    bool waiting() const { return idle || readingBody; }

    std::atomic<bool> idle{false};         // waiting for a request; read by other connections
    std::atomic<bool> readingBody{false};  // its request's header is in, the body still coming
    // When it began to wait for its current request (the clock's count): the oldest waiter
    // gives its place first.
    std::atomic<Clock::rep> waitingSince{0};
    std::atomic<bool> displacing{false};  // chosen to make room for a new connection
};

// One listening socket and what its connections serve.
struct Listener {
    enum class Kind { Plain, Tls, Redirect };
    Listener(asio::strand<asio::io_context::executor_type>& control, Kind kind)
        : kind(kind), acceptor(control), pause(control) {}
    Kind kind;
    tcp::acceptor acceptor;
    asio::steady_timer pause;  // after a failed accept (out of file descriptors)
};

tcp::acceptor& openAcceptor(tcp::acceptor& acceptor, const std::string& host, uint16_t port) {
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("bad listen address: " + host);
    tcp::endpoint endpoint(address, port);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 ec.message());
    }
    return acceptor;
}

}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    Impl(GameApi& api, HttpConfig cfg)
        : api(api),
          config(std::move(cfg)),
          ioc(1),
          control(asio::make_strand(ioc)),
          signals(control),
          deadline(ioc),
          workPool(static_cast<size_t>(std::max(1, config.workThreads))),
          hashPool(static_cast<size_t>(std::max(1, config.hashThreads))) {
        config.basePath = normalizeBasePath(config.basePath);
        if (config.tlsCert.empty() != config.tlsKey.empty()) {
            throw std::runtime_error("HTTPS needs both a certificate and a key");
        }
        if (!config.tlsCert.empty()) {
            tls.emplace(config.tlsCert, config.tlsKey);
        } else if (!config.redirectHost.empty()) {
            throw std::runtime_error("a redirect to HTTPS needs a certificate and a key");
        }
        auto& main =
            listeners.emplace_back(control, tls ? Listener::Kind::Tls : Listener::Kind::Plain);
        boundPort = openAcceptor(main.acceptor, config.host, config.port).local_endpoint().port();
        if (!config.redirectHost.empty()) {
            auto& redirect = listeners.emplace_back(control, Listener::Kind::Redirect);
            redirectPort = openAcceptor(redirect.acceptor, config.redirectHost, config.redirectPort)
                               .local_endpoint()
                               .port();
        }
        connectionLimit = config.maxConnections > 0 ? config.maxConnections
                                                    : connectionsWithin(descriptorLimit());
        if (!config.webDir.empty()) web = std::make_unique<StaticFiles>(config.webDir);
        for (int i = 1; i < config.ioThreads; ++i) {
            moreContexts.push_back(std::make_unique<asio::io_context>(1));
        }
        inboxes.push_back(std::make_unique<LoopInbox>(ioc));
        for (auto& c : moreContexts) inboxes.push_back(std::make_unique<LoopInbox>(*c));
    }

    // The loop of the next connection, in turn: its index in `inboxes`.
    size_t nextLoop() { return nextConnection++ % (moreContexts.size() + 1); }
    asio::io_context& context(size_t loop) { return loop == 0 ? ioc : *moreContexts[loop - 1]; }

    // Every I/O thread's loop: the drain time ran out.
    void stopContexts() {
        ioc.stop();
        for (auto& c : moreContexts) c->stop();
    }

    void accept(Listener& listener);
    void waitForSignal();
    std::optional<std::string> reloadTls();
    void beginStop();
    void connectionClosed();

    GameApi& api;
    HttpConfig config;
    Metrics metrics;
    // One event loop per I/O thread, each run by its thread alone: a connection's handlers all
    // run on the thread that accepted it, with no wake-ups of other threads and no locks shared
    // between them. `ioc` is the first; it also runs the acceptors, the signals and the stop.
    asio::io_context ioc;
    std::vector<std::unique_ptr<asio::io_context>> moreContexts;
    // Keeps the other loops running while they have no connection; let go when the stop is done.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> idleGuards;
    // Each loop's way in for replies that other threads finish, in the order of the loops.
    std::vector<std::unique_ptr<LoopInbox>> inboxes;
    size_t nextConnection = 0;  // on the control strand
    // The acceptor, the signals and the stop run on one strand: an acceptor is not safe to
    // close on one thread while another re-arms its accept.
    asio::strand<asio::io_context::executor_type> control;
    std::list<Listener> listeners;  // the server's own first, then the redirect's
    std::optional<TlsCredentials> tls;
    asio::signal_set signals;
    asio::steady_timer deadline;
    asio::thread_pool workPool;
    asio::thread_pool hashPool;
    std::atomic<size_t> hashQueued{0};
    uint16_t boundPort = 0;
    uint16_t redirectPort = 0;
    std::unique_ptr<StaticFiles> web;  // the web game's files, when served

    size_t connectionLimit = 0;

    std::mutex mutex;
    std::unordered_set<LiveConnection*> live;
    std::unordered_map<std::string, size_t> perClient;  // open connections by address
    std::atomic<bool> stopping{false};                  // set under mutex, read anywhere
    std::atomic<bool> stopRequested{false};
};

namespace {

// One client's connection on a plain TCP stream or a TLS stream over one: the same requests,
// limits and time-outs either way; TLS adds the handshake before the first request.
template <class Stream>
class Connection final : public LiveConnection {
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  public:
    // `context` is the TLS context for a TLS stream, null otherwise; `redirect` answers every
    // request with a redirect to the HTTPS address.
    Connection(std::shared_ptr<HttpServer::Impl> server, LoopInbox& inbox, tcp::socket socket,
               std::shared_ptr<ssl::context> context = nullptr, bool redirect = false)
        : server_(std::move(server)),
          inbox_(inbox),
          context_(std::move(context)),
          stream_(makeStream(std::move(socket), this->context_.get())),
          redirect_(redirect) {
        beast::error_code ec;
        auto remote = tcp().socket().remote_endpoint(ec);
        address_ = ec ? "-" : remote.address().to_string();
        const auto& proxies = server_->config.trustedProxies;
        fromProxy_ = !ec && std::find(proxies.begin(), proxies.end(), address_) != proxies.end();
        client_ = address_;
    }

    ~Connection() override {
        unregister();
        server_->connectionClosed();
    }

    void start() {
        std::shared_ptr<LiveConnection> displaced;
        bool refused = false;
        {
            std::lock_guard lock(server_->mutex);
            if (server_->stopping) return;
            auto count = server_->perClient.find(address_);
            if (!fromProxy_ && count != server_->perClient.end() &&
                count->second >= server_->config.maxConnectionsPerClient) {
                refused = true;
            } else if (server_->live.size() >= server_->connectionLimit) {
                displaced = idleOne();
                refused = !displaced;
            }
            if (!refused) {
                server_->live.insert(this);
                ++server_->perClient[address_];
                registered_ = true;
            }
        }
        if (refused) return refuse();
        if (displaced) displaced->closeIfWaiting();
        if constexpr (kTls) {
            handshake();
        } else {
            readHeader();
        }
    }

    void unregister() {
        if (!registered_) return;
        std::lock_guard lock(server_->mutex);
        server_->live.erase(this);
        auto count = server_->perClient.find(address_);
        if (count != server_->perClient.end() && --count->second == 0) {
            server_->perClient.erase(count);
        }
        registered_ = false;
    }

    // From the server's stop, or for a new connection's place: an idle connection closes now,
    // a busy one after its reply.
    void closeIfIdle() override {
        asio::post(stream_.get_executor(), [self = self()] {
            if (self->idle) {
                beast::error_code ec;
                self->tcp().socket().shutdown(tcp::socket::shutdown_both, ec);
                self->tcp().socket().close(ec);
            } else {
                self->displacing = false;  // busy after all: it may make room another time
            }
        });
    }

    void closeIfWaiting() override {
        asio::post(stream_.get_executor(), [self = self()] {
            if (self->waiting()) {
                beast::error_code ec;
                self->tcp().socket().shutdown(tcp::socket::shutdown_both, ec);
                self->tcp().socket().close(ec);
            } else {
                self->displacing = false;  // its request came whole meanwhile
            }
        });
    }

  private:
    // Under the server's mutex: the connection that has waited longest for its request (idle
    // between requests, its header or its body still coming) and is not already giving up its
    // place. A client that holds connections open by sending slowly holds them only until
    // others need the room.
    std::shared_ptr<LiveConnection> idleOne() {
        LiveConnection* oldest = nullptr;
        for (LiveConnection* c : server_->live) {
            if (!c->waiting() || c->displacing) continue;
            if (oldest == nullptr || c->waitingSince < oldest->waitingSince) oldest = c;
        }
        if (oldest == nullptr || oldest->displacing.exchange(true)) return nullptr;
        return oldest->weak_from_this().lock();
    }

    // Too many connections: a short 503 on the fresh socket (its send buffer is empty, so
    // this never blocks) and the connection closed, before anything is read from it.
    void refuse() {
        static constexpr char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nServer: gira-server\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n";
        auto fd = tcp().socket().native_handle();
        if constexpr (!kTls) {  // a TLS client would read it as a broken handshake
            [[maybe_unused]] auto sent =
                ::send(fd, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        // A request already here is read and dropped: closing with unread bytes would reset
        // the connection, and the client might lose the 503 before reading it.
        char drop[4096];
        for (int i = 0; i < 4 && ::recv(fd, drop, sizeof drop, MSG_DONTWAIT) > 0; ++i) {
        }
        beast::error_code ec;
        tcp().socket().shutdown(tcp::socket::shutdown_send, ec);
        tcp().socket().close(ec);
        server_->metrics.record(kPathOther, HttpOutcome::Busy, {});
        if (server_->config.logRequests) {
            logRequest(address_, pathLabel(kPathOther), 503, outcomeLabel(HttpOutcome::Busy), 0);
        }
    }

    static Stream makeStream(tcp::socket socket, ssl::context* context) {
        if constexpr (kTls) {
            return Stream(std::move(socket), *context);
        } else {
            return Stream(std::move(socket));
        }
    }

    std::shared_ptr<Connection> self() {
        return std::static_pointer_cast<Connection>(shared_from_this());
    }

    beast::tcp_stream& tcp() {
        if constexpr (kTls) {
            return stream_.next_layer();
        } else {
            return stream_;
        }
    }

    // A handshake is held to the time a request has: one that stalls or fails (plain HTTP
    // sent to the HTTPS port, say) ends the connection without a reply. Until it is done the
    // connection counts as idle, so a stop closes it at once.
    void handshake() {
        idle = true;
        waitingSince = Clock::now().time_since_epoch().count();
        tcp().expires_after(server_->config.readTimeout);
        stream_.async_handshake(ssl::stream_base::server, [self = self()](beast::error_code ec) {
            if (ec) return self->dropSocket();
            self->secured_ = true;
            self->readHeader();
        });
    }

    void readHeader() {
        parser_.emplace();
        parser_->body_limit(server_->config.bodyLimit);
        parser_->header_limit(static_cast<std::uint32_t>(server_->config.headerLimit));
        idle = true;
        headerBytes_ = 0;
        waitingSince = Clock::now().time_since_epoch().count();
        // Bytes of the next request already here (sent behind the last one): its header has
        // begun, and has the request's time from now.
        if (buffer_.size() > 0) {
            tcp().expires_after(server_->config.readTimeout);
            return readHeaderPart();
        }
        // Between requests the connection may wait the idle time for the first byte; from that
        // byte on the whole header must come within the request's time, however it trickles.
        tcp().expires_after(server_->config.idleTimeout);
        stream_.async_read_some(buffer_.prepare(kFirstRead),
                                [self = self()](beast::error_code ec, size_t bytes) {
                                    self->buffer_.commit(bytes);
                                    if (ec) return self->failRead(ec);
                                    self->tcp().expires_after(self->server_->config.readTimeout);
                                    self->readHeaderPart();
                                });
    }

    // The parser's own limit bounds only the part of the header it has not yet parsed, and
    // leaves line ends out: a header sent a few lines at a time would never reach it. The
    // header is read a part at a time and every byte counted, from the request line to the
    // empty line.
    void readHeaderPart() {
        http::async_read_some(stream_, buffer_, *parser_,
                              beast::bind_front_handler(&Connection::onHeaderPart, self()));
    }

    void onHeaderPart(beast::error_code ec, size_t bytes) {
        headerBytes_ += bytes;
        if (!ec && headerBytes_ > server_->config.headerLimit) ec = http::error::header_limit;
        if (!ec && !parser_->is_header_done()) return readHeaderPart();
        onHeader(ec);
    }

    void onHeader(beast::error_code ec) {
        idle = false;
        started_ = Clock::now();
        if (ec) return failRead(ec);
        auto& req = parser_->get();
        if (parser_->chunked()) {
            return reply(http::status::length_required, "", kPathOther, HttpOutcome::BadRequest,
                         false);
        }
        // Any other transfer coding: the body's end cannot be known, and reading it as empty
        // would take the rest as the next request. Refused, and the connection closed.
        if (req.find(http::field::transfer_encoding) != req.end()) {
            return reply(http::status::bad_request, "", kPathOther, HttpOutcome::BadRequest, false);
        }
        if (auto len = parser_->content_length(); len && *len > server_->config.bodyLimit) {
            return reply(http::status::payload_too_large, "", kPathOther, HttpOutcome::TooLarge,
                         false);
        }
        tcp().expires_after(server_->config.readTimeout);
        readingBody = !parser_->is_done();
        auto expect = req[http::field::expect];
        if (beast::iequals(expect, "100-continue") && !parser_->is_done()) {
            auto cont =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(stream_, *cont, [self = self(), cont](beast::error_code wec, size_t) {
                if (wec) return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Connection::onRead, self()));
    }

    void failRead(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            return reply(http::status::payload_too_large, "", kPathOther, HttpOutcome::TooLarge,
                         false);
        }
        if (ec == http::error::header_limit) {
            return reply(http::status::request_header_fields_too_large, "", kPathOther,
                         HttpOutcome::TooLarge, false);
        }
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec == asio::error::eof || ec == asio::error::bad_descriptor ||
            ec.category() == asio::error::get_ssl_category() ||
            ec == ssl::error::stream_truncated) {
            return close();
        }
        // Anything else is a request that does not parse as HTTP.
        reply(http::status::bad_request, "", kPathOther, HttpOutcome::BadRequest, false);
    }

    // The last X-Forwarded-For entry: the address the balancer saw (the ones before it are the
    // client's own word). The balancer's when there is none that reads as an address.
    std::string forwardedClient(const http::request<http::string_body>& req) const {
        const auto header = req["X-Forwarded-For"];
        const std::string_view list(header.data(), header.size());
        std::string_view last =
            list.substr(list.rfind(',') == std::string_view::npos ? 0 : list.rfind(',') + 1);
        while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
        while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
        beast::error_code ec;
        auto address = asio::ip::make_address(std::string(last), ec);
        return ec ? address_ : address.to_string();
    }

    void onRead(beast::error_code ec, size_t) {
        readingBody = false;
        if (ec) return failRead(ec);
        auto& req = parser_->get();
        keepAlive_ = req.keep_alive();
        client_ = fromProxy_ ? forwardedClient(req) : address_;
        if (redirect_) return replyRedirect(req);
        std::string_view target(req.target().data(), req.target().size());
        target = target.substr(0, target.find('?'));  // a query string is never read

        if (target == "/healthz" || target == "/metrics") {
            int path = target == "/healthz" ? kPathHealth : kPathMetrics;
            if (req.method() != http::verb::get) {
                return reply(http::status::method_not_allowed, "", path, HttpOutcome::BadMethod,
                             keepAlive_);
            }
            if (path == kPathHealth) {
                return reply(http::status::ok, "ok\n", path, HttpOutcome::Ok, keepAlive_,
                             "text/plain; charset=utf-8");
            }
            return reply(http::status::ok, server_->metrics.render(server_->api.throttledLogins()),
                         path, HttpOutcome::Ok, keepAlive_, "text/plain; version=0.0.4");
        }

        const std::string& base = server_->config.basePath;
        std::optional<Route> route;
        if (target.size() > base.size() && target.substr(0, base.size()) == base) {
            route = routeByFile(target.substr(base.size()));
        }
        if (!route && server_->web && req.method() == http::verb::get &&
            target.substr(0, base.size()) == base) {
            // The page lives under the base path too, so that its requests go beside it. Files
            // are read (and compressed once per build) off the I/O threads.
            auto job = [self = self(), file = "/" + std::string(target.substr(base.size())),
                        accept = std::string(req[http::field::accept_encoding]),
                        current = std::string(req[http::field::if_none_match]),
                        work = asio::make_work_guard(stream_.get_executor())]() {
                auto found = self->server_->web->get(file, accept, current);
                asio::post(self->stream_.get_executor(),
                           [self, found = std::move(found)]() { self->replyFile(found); });
            };
            asio::post(server_->workPool, std::move(job));
            return;
        }
        if (!route) {
            return reply(http::status::not_found, "", kPathOther, HttpOutcome::NotFound,
                         keepAlive_);
        }
        int path = static_cast<int>(*route);
        if (req.method() != http::verb::post) {
            return reply(http::status::method_not_allowed, "", path, HttpOutcome::BadMethod,
                         keepAlive_);
        }

        auto fields = std::make_shared<form::Values>(form::decode(req.body()));
        if (auto quick = server_->api.quickReply(*route, *fields, client_)) {
            return replyApi(*quick, path);
        }

        // A quick read costs less than the two thread switches a pool would add.
        if (server_->api.answersAtOnce(*route)) {
            return replyApi(server_->api.handle(*route, *fields, client_), path);
        }

        // A reply finished on another thread (a pool's, or the store's once a save is durable)
        // comes back through the loop's inbox, with the others finished at the same time.
        auto answer = [self = self(), path,
                       work = asio::make_work_guard(stream_.get_executor())](ApiReply r) {
            self->inbox_.post(
                [self, r = std::move(r), path, work]() mutable { self->replyApi(r, path); });
        };
        // A score report on a store that queues its writes is proved here and goes straight
        // into the writer's queue.
        if (server_->api.startsAtOnce(*route, *fields)) {
            return server_->api.start(*route, *fields, client_, answer);
        }

        bool hashing = hashesPasswords(*route);
        if (hashing && server_->hashQueued.fetch_add(1) >= server_->config.maxHashQueue) {
            server_->hashQueued.fetch_sub(1);
            return reply(http::status::service_unavailable,
                         form::encode({{std::string(statusWord(*route)), "Busy"}}), path,
                         HttpOutcome::Busy, keepAlive_);
        }
        // The store and the hasher block: that work runs off the I/O threads.
        auto job = [self = self(), fields, route = *route, hashing, answer = std::move(answer)]() {
            // A score report's reply may come on the store's thread, after this job has ended.
            self->server_->api.start(route, *fields, self->client_,
                                     [self, hashing, answer](ApiReply r) {
                                         if (hashing) self->server_->hashQueued.fetch_sub(1);
                                         answer(std::move(r));
                                     });
        };
        if (hashing) {
            asio::post(server_->hashPool, [job = std::move(job)]() mutable {
                lowerThisThread();
                job();
            });
        } else {
            asio::post(server_->workPool, std::move(job));
        }
    }

    void replyFile(const std::optional<StaticReply>& file) {
        if (!file) {
            return reply(http::status::not_found, "", kPathOther, HttpOutcome::NotFound,
                         keepAlive_);
        }
        bool keep = keepAlive_ && !server_->stopping;
        if (started_ == Clock::time_point{}) started_ = Clock::now();
        auto latency = Clock::now() - started_;
        server_->metrics.record(kPathOther, HttpOutcome::Ok, latency);
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(file->status), 11);
        res->set(http::field::server, "gira-server");
        res->set(http::field::content_type, file->type);
        res->set(http::field::etag, file->etag);
        // Kept, but checked on every use: a new build is picked up at once.
        res->set(http::field::cache_control, "no-cache");
        res->set(http::field::vary, "Accept-Encoding");
        if (file->gzip && file->status == 200) res->set(http::field::content_encoding, "gzip");
        res->keep_alive(keep);
        res->body() = file->body;
        res->prepare_payload();
        tcp().expires_after(server_->config.readTimeout);
        http::async_write(stream_, *res,
                          [self = self(), res, keep, latency](beast::error_code ec, size_t) {
                              self->finish(ec, *res, kPathOther, HttpOutcome::Ok, keep, latency);
                          });
    }

    // Every request on the redirect listener: the same target on the HTTPS address.
    void replyRedirect(const http::request<http::string_body>& req) {
        auto host = req[http::field::host];
        auto location = httpsLocation(std::string_view(host.data(), host.size()),
                                      std::string_view(req.target().data(), req.target().size()),
                                      server_->config.host, server_->boundPort);
        if (!location) {
            return reply(http::status::bad_request, "", kPathOther, HttpOutcome::BadRequest, false);
        }
        reply(http::status::permanent_redirect, "", kPathOther, HttpOutcome::Redirect, keepAlive_,
              "text/plain; charset=utf-8", *location);
    }

    void replyApi(const ApiReply& r, int path) {
        reply(static_cast<http::status>(r.status), r.body, path,
              static_cast<HttpOutcome>(static_cast<int>(r.result)), keepAlive_,
              "application/x-www-form-urlencoded; charset=utf-8", {}, r.reason);
    }

    // `reason`: why the request was refused, named in its log line after the outcome.
    void reply(http::status status, std::string body, int path, HttpOutcome outcome, bool keep,
               const char* type = "application/x-www-form-urlencoded; charset=utf-8",
               const std::string& location = {}, std::string_view reason = {}) {
        if (server_->stopping) keep = false;
        if (started_ == Clock::time_point{}) started_ = Clock::now();
        // Counted before the reply goes out, so a client that reads /metrics next sees it.
        auto latency = Clock::now() - started_;
        server_->metrics.record(path, outcome, latency);
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        res->set(http::field::server, "gira-server");
        res->set(http::field::content_type, type);
        if (!location.empty()) res->set(http::field::location, location);
        res->keep_alive(keep);
        res->body() = std::move(body);
        res->prepare_payload();
        tcp().expires_after(server_->config.readTimeout);
        http::async_write(stream_, *res,
                          [self = self(), res, path, outcome, keep, latency, reason](
                              beast::error_code ec, size_t) {
                              self->finish(ec, *res, path, outcome, keep, latency, reason);
                          });
    }

    void finish(beast::error_code ec, const http::response<http::string_body>& res, int path,
                HttpOutcome outcome, bool keep, Clock::duration latency,
                std::string_view reason = {}) {
        if (server_->config.logRequests) {
            std::string label(outcomeLabel(outcome));
            if (!reason.empty()) label.append(":").append(reason);
            logRequest(client_, pathLabel(path), res.result_int(), label,
                       std::chrono::duration<double, std::milli>(latency).count());
        }
        started_ = {};
        // A stop that began while this reply went out found the connection busy and left it
        // open: it ends here rather than waiting idle for the drain time.
        if (ec || !keep || server_->stopping) return close();
        readHeader();
    }

    void close() {
        unregister();
        if constexpr (kTls) {
            // The peer is told the stream ends (close_notify), but not waited for long.
            if (secured_) {
                secured_ = false;
                tcp().expires_after(std::chrono::seconds(1));
                stream_.async_shutdown([self = self()](beast::error_code) { self->dropSocket(); });
                return;
            }
        }
        dropSocket();
    }

    void dropSocket() {
        beast::error_code ec;
        tcp().socket().shutdown(tcp::socket::shutdown_send, ec);
        tcp().socket().close(ec);
        unregister();
    }

    static constexpr size_t kFirstRead = 4096;

    std::shared_ptr<HttpServer::Impl> server_;
    LoopInbox& inbox_;                       // of the loop this connection runs on
    std::shared_ptr<ssl::context> context_;  // outlives the stream that uses it
    Stream stream_;
    bool redirect_ = false;
    bool secured_ = false;  // the TLS handshake is done and no shutdown has begun
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string address_;  // the peer's
    std::string client_;   // whom the request in hand comes from (behind a balancer, not the peer)
    bool fromProxy_ = false;
    Clock::time_point started_{};
    size_t headerBytes_ = 0;
    bool keepAlive_ = false;
    bool registered_ = false;
};

}  // namespace

void HttpServer::Impl::accept(Listener& listener) {
    // A connection needs no strand: its loop runs on one thread only, which orders its handlers.
    const size_t loop = nextLoop();
    listener.acceptor.async_accept(context(loop), [self = shared_from_this(), &listener, loop](
                                                      beast::error_code ec, tcp::socket socket) {
        if (!listener.acceptor.is_open()) return;
        if (ec) {
            // Accepting again at once would only fail again (no file descriptors left,
            // say) and spin: wait for connections to end.
            listener.pause.expires_after(std::chrono::milliseconds(50));
            listener.pause.async_wait([self, &listener](beast::error_code) {
                if (listener.acceptor.is_open()) self->accept(listener);
            });
            return;
        }
        socket.set_option(tcp::no_delay(true), ec);
        LoopInbox& inbox = *self->inboxes[loop];
        switch (listener.kind) {
            case Listener::Kind::Plain:
                std::make_shared<Connection<beast::tcp_stream>>(self, inbox, std::move(socket))
                    ->start();
                break;
            case Listener::Kind::Tls:
                std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
                    self, inbox, std::move(socket), self->tls->current())
                    ->start();
                break;
            case Listener::Kind::Redirect:
                std::make_shared<Connection<beast::tcp_stream>>(self, inbox, std::move(socket),
                                                                nullptr, true)
                    ->start();
                break;
        }
        self->accept(listener);
    });
}

void HttpServer::Impl::waitForSignal() {
    signals.async_wait([self = shared_from_this()](beast::error_code ec, int signal) {
        if (ec) return;
        if (signal != SIGHUP) return self->beginStop();
        if (auto why = self->reloadTls()) {
            std::fprintf(stderr,
                         "gira-server: TLS reload failed, the certificate in use stays: %s\n",
                         why->c_str());
        } else {
            std::fprintf(stderr, "gira-server: TLS certificate and key reloaded\n");
        }
        self->waitForSignal();
    });
}

std::optional<std::string> HttpServer::Impl::reloadTls() {
    if (!tls) return std::string("the server does not serve HTTPS");
    return tls->reload();
}

void HttpServer::Impl::beginStop() {
    std::vector<std::shared_ptr<LiveConnection>> open;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        stopping = true;
        for (LiveConnection* c : live) {
            if (auto p = c->weak_from_this().lock()) open.push_back(std::move(p));
        }
    }
    beast::error_code ec;
    for (auto& listener : listeners) {
        listener.acceptor.close(ec);
        listener.pause.cancel();
    }
    signals.cancel(ec);
    for (auto& c : open) c->closeIfIdle();
    deadline.expires_after(config.drainTimeout);
    deadline.async_wait([self = shared_from_this()](beast::error_code wec) {
        if (!wec) self->stopContexts();  // requests still in flight after the drain time
    });
    connectionClosed();
}

void HttpServer::Impl::connectionClosed() {
    std::lock_guard lock(mutex);
    if (stopping && live.empty()) {
        asio::post(ioc, [self = weak_from_this()] {
            if (auto s = self.lock()) {
                s->deadline.cancel();
                s->idleGuards.clear();
            }
        });
    }
}

HttpServer::HttpServer(GameApi& api, HttpConfig config)
    : impl_(std::make_shared<Impl>(api, std::move(config))) {}

// A pool that cannot be joined leaves nothing to clean up safely: the exception ends the program
// (destructors are noexcept), which is the outcome wanted.
HttpServer::~HttpServer() {  // NOLINT(bugprone-exception-escape)
    stop();
    impl_->workPool.join();
    impl_->hashPool.join();
}

uint16_t HttpServer::port() const {
    return impl_->boundPort;
}

uint16_t HttpServer::redirectPort() const {
    return impl_->redirectPort;
}

std::optional<std::string> HttpServer::reloadTls() {
    return impl_->reloadTls();
}

void HttpServer::run() {
    if (impl_->config.handleSignals) {
        impl_->signals.add(SIGINT);
        impl_->signals.add(SIGTERM);
        if (impl_->tls) impl_->signals.add(SIGHUP);  // a renewed certificate needs no restart
        impl_->waitForSignal();
    }
    for (auto& listener : impl_->listeners) impl_->accept(listener);
    if (impl_->stopRequested) asio::post(impl_->control, [s = impl_] { s->beginStop(); });
    std::vector<std::thread> threads;
    for (auto& c : impl_->moreContexts) {
        impl_->idleGuards.push_back(asio::make_work_guard(*c));
        threads.emplace_back([s = impl_, &c] { c->run(); });
    }
    impl_->ioc.run();
    for (auto& t : threads) t.join();
    // Requests handed to the pools have finished (their work guards kept the loop running)
    // unless the drain time ran out; wait for any still inside the store.
    impl_->workPool.join();
    impl_->hashPool.join();
}

void HttpServer::stop() {
    impl_->stopRequested = true;
    asio::post(impl_->control, [s = impl_] { s->beginStop(); });
}

}  // namespace gira::server
