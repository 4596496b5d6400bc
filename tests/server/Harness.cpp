#include "Harness.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/curl/CurlHttpClient.h"

namespace gira::server::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

Response request(uint16_t port, const std::string& target, const std::string& body,
                 const std::string& method) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    beast::error_code ec;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    Response out;
    out.status = res.result_int();
    out.body = res.body();
    out.vars = form::decode(out.body);
    return out;
}

int connectLoopback(uint16_t port, std::chrono::seconds timeout) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (timeout.count() > 0) {
        timeval tv{static_cast<time_t>(timeout.count()), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void settle(CurlHttpClient& http) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        http.wait(5);
    } while (http.inFlight() > 0 && std::chrono::steady_clock::now() < end);
    http.poll();
}

std::string rawExchange(uint16_t port, const std::string& bytes) {
    const int fd = connectLoopback(port, std::chrono::seconds(5));
    if (fd < 0) throw std::runtime_error("connect");
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may close early on a refused request
        sent += static_cast<size_t>(n);
    }
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

RawClient::RawClient(const char* source, uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
}

RawClient::~RawClient() {
    close(fd_);
}

void RawClient::send(const std::string& bytes) const {
    EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

std::string RawClient::receive(std::chrono::milliseconds wait, bool untilClose) const {
    std::string out;
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(wait.count())) == 1) {
        char buf[1024];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (!untilClose && out.find("\r\n\r\n") != std::string::npos) break;
    }
    return out;
}

bool RawClient::closedByServer(std::chrono::milliseconds wait) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
    char c;
    return recv(fd_, &c, 1, MSG_PEEK) <= 0;
}

std::string freshDir() {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("GIRA_TEST_TMP");
    std::filesystem::path dir = base ? base : "/tmp";
    dir /= "server-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

namespace {

void pgExec(const std::string& url, const std::string& sql) {
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("postgresql: " + msg);
    }
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string msg = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("postgresql: " + msg);
}

}  // namespace

std::unique_ptr<TestStore> TestStore::open(const std::string& kind, const std::string& pgParams) {
    auto t = std::make_unique<TestStore>();
    t->kind_ = kind;
    if (kind == "sqlite") {
        t->location_ = freshDir() + "/gira.db";
    } else {
        const char* url = std::getenv("GIRA_TEST_PG");
        if (!url || !*url) return nullptr;
        std::random_device rd;
        t->schema_ = "t" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000000u);
        t->adminUrl_ = url;
        pgExec(t->adminUrl_, "CREATE SCHEMA " + t->schema_);
        std::string sep = t->adminUrl_.find('?') == std::string::npos ? "?" : "&";
        t->location_ = t->adminUrl_ + sep + "options=-csearch_path%3D" + t->schema_;
        if (!pgParams.empty()) t->location_ += "&" + pgParams;
    }
    t->store_ = openStore(t->location_);
    return t;
}

void TestStore::exec(const std::string& sql) const {
    if (kind_ != "sqlite") return pgExec(location_, sql);
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool ok = sqlite3_open(location_.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    const std::string msg = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("sqlite: " + msg);
}

void TestStore::reopen() {
    store_.reset();
    store_ = openStore(location_);
}

TestStore::~TestStore() {
    store_.reset();
    if (!schema_.empty()) {
        try {
            pgExec(adminUrl_, "DROP SCHEMA " + schema_ + " CASCADE");
        } catch (...) {
        }
    }
}

TestServer::TestServer(Store& store, ApiConfig apiConfig, HttpConfig http, bool verifyScores,
                       bool logRequests) {
    if (!verifyScores) apiConfig.allowUnverifiedScores = true;
    http.host = "127.0.0.1";
    http.port = 0;
    http.logRequests = logRequests;
    basePath = normalizeBasePath(http.basePath);
    api_ = std::make_unique<GameApi>(store, hasher_, apiConfig);
    server_ = std::make_unique<HttpServer>(*api_, http);
    thread_ = std::thread([this] { server_->run(); });
}

TestServer::~TestServer() {
    server_->stop();
    thread_.join();
}

Response TestServer::post(const std::string& file, const form::Fields& fields) const {
    return request(port(), basePath + file, form::encode(fields));
}

std::string TestServer::registerUser(const std::string& name, const std::string& pass,
                                     const std::string& email) const {
    return post("registerUser_email3.php", {{"username", name}, {"pass", pass}, {"email", email}})
        .var("writing");
}

std::string TestServer::login(const std::string& name, const std::string& pass) const {
    Response r = post("validateUserDBmd5.php", {{"username", name}, {"pass", pass}});
    if (r.var("resultado") != "OK") return "";
    return r.var("session");
}

Response Player::send(const std::string& file, form::Fields fields) const {
    fields.emplace_back("username", name);
    fields.emplace_back("session", session);
    return server->post(file, fields);
}

Player newPlayer(const TestServer& server, const std::string& name) {
    std::string email;
    for (char c : name) email += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    EXPECT_EQ(server.registerUser(name, "pw-" + name, email + "@example.com"), "Ok") << name;
    Player p{&server, name, server.login(name, "pw-" + name)};
    EXPECT_FALSE(p.session.empty()) << name;
    return p;
}

}  // namespace gira::server::test
