// A game server on 127.0.0.1 for tests: in-process on a free port (SQLite in a temporary file,
// or PostgreSQL in a fresh schema when GIRA_TEST_PG names a server), plus a small HTTP client.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "api/GameApi.h"
#include "auth/Passwords.h"
#include "http/HttpServer.h"
#include "protocol/FormCodec.h"
#include "store/Store.h"

namespace gira {
class CurlHttpClient;
}

namespace gira::server::test {

struct Response {
    int status = 0;
    std::string body;
    form::Values vars;
    std::string var(const std::string& name) const {
        auto it = vars.find(name);
        return it == vars.end() ? "<none>" : it->second;
    }
};

// A TCP socket connected to 127.0.0.1:`port`; receiving and sending give up after `timeout`
// (zero: never). -1 when it cannot connect.
int connectLoopback(uint16_t port, std::chrono::seconds timeout = std::chrono::seconds(0));

// Runs `http`'s exchanges until none is in flight (20 s at most), then their completions.
void settle(CurlHttpClient& http);

// One POST (or GET when `method` says so) on a new connection.
Response request(uint16_t port, const std::string& target, const std::string& body,
                 const std::string& method = "POST");
// Sends raw bytes and returns everything the server sends back until it closes (or 5 s pass).
std::string rawExchange(uint16_t port, const std::string& bytes);

// A raw socket connected to a test server from `source` (any 127.x.y.z address is this
// machine, so tests can be several clients).
class RawClient {
  public:
    RawClient(const char* source, uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(const std::string& bytes) const;
    // What arrives with no pause longer than `wait`, up to the server's close (or, unless
    // `untilClose`, up to the end of a reply's header).
    std::string receive(std::chrono::milliseconds wait = std::chrono::milliseconds(5000),
                        bool untilClose = true) const;
    // Whether the server has closed this connection (within `wait`).
    bool closedByServer(std::chrono::milliseconds wait) const;

  private:
    int fd_;
};

// A directory of its own under GIRA_TEST_TMP (or /tmp) for this test.
std::string freshDir();

// A store for tests: "sqlite" (a file in `dir`) or "postgresql" (a new schema, dropped at the
// end). Empty when the kind is not available here (no GIRA_TEST_PG).
class TestStore {
  public:
    // `pgParams`: more libpq URL parameters for PostgreSQL ("application_name=x").
    static std::unique_ptr<TestStore> open(const std::string& kind,
                                           const std::string& pgParams = "");
    ~TestStore();
    Store& store() { return *store_; }
    // Closes the store and opens it again on the same data, as a restarted server would.
    void reopen();
    // Runs SQL statements on the store's data from a connection of the test's own.
    void exec(const std::string& sql) const;
    const std::string& location() const { return location_; }
    const std::string& kind() const { return kind_; }

  private:
    std::string kind_;
    std::string location_;  // SQLite file path or PostgreSQL URL
    std::string schema_;
    std::string adminUrl_;
    std::unique_ptr<Store> store_;
};

class TestServer {
  public:
    // Unless `verifyScores`, score reports without a replay are taken (most tests send made-up
    // figures); the tests of the proof itself ask for the server's default. The request log
    // (stderr) is written only with `logRequests`.
    TestServer(Store& store, ApiConfig api = {}, HttpConfig http = {}, bool verifyScores = false,
               bool logRequests = false);
    ~TestServer();
    uint16_t port() const { return server_->port(); }
    HttpServer& http() { return *server_; }

    Response post(const std::string& file, const form::Fields& fields) const;
    // Registration and login through HTTP; login returns the session ("" when refused).
    std::string registerUser(const std::string& name, const std::string& pass,
                             const std::string& email) const;
    std::string login(const std::string& name, const std::string& pass) const;

    std::string basePath = "/";

  private:
    PasswordHasher hasher_{2};
    std::unique_ptr<GameApi> api_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
};

// A logged-in player and its account requests (username and session added to the fields).
struct Player {
    const TestServer* server = nullptr;
    std::string name;
    std::string session;
    Response send(const std::string& file, form::Fields fields = {}) const;
    form::Values profile() const { return send("getUserData.php").vars; }
};

// Registers and logs in `name` (password "pw-" + name, e-mail name@example.com).
Player newPlayer(const TestServer& server, const std::string& name);

// A test's server on its test store, started with the configuration the test needs.
template <class Base>
class ServerFixture : public Base {
  protected:
    void TearDown() override {
        server.reset();
        db.reset();
    }
    TestServer& start(ApiConfig api = {}, HttpConfig http = {}, bool verifyScores = false,
                      bool logRequests = false) {
        server.reset();
        server = std::make_unique<TestServer>(db->store(), api, http, verifyScores, logRequests);
        return *server;
    }
    std::unique_ptr<TestStore> db;
    std::unique_ptr<TestServer> server;
};

// The semantic tests run against every store: parameterized by the store's kind.
class StoreTest : public ServerFixture<::testing::TestWithParam<std::string>> {
  protected:
    void SetUp() override {
        db = TestStore::open(GetParam());
        if (!db) GTEST_SKIP() << "GIRA_TEST_PG is not set";
    }
};

// The HTTP front's tests, which any store serves: SQLite.
class SqliteServerTest : public ServerFixture<::testing::Test> {
  protected:
    void SetUp() override { db = TestStore::open("sqlite"); }
};

#define GIRA_ALL_STORES ::testing::Values(std::string("sqlite"), std::string("postgresql"))

}  // namespace gira::server::test
