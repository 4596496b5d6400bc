// Open connections: one client address cannot hold more than its share, and at the server's
// limit idle connections make room for new ones; what cannot be served is answered 503 at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

std::string statusLine(const std::string& raw) {
    return raw.substr(0, raw.find("\r\n"));
}

const std::string kHealth = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

std::string healthFrom(const char* source, uint16_t port) {
    RawClient c(source, port);
    c.send(kHealth);
    return statusLine(c.receive());
}

// The server learns of a closed or finished connection a moment after the client: asks
// /healthz until it answers 200 (or 5 s pass) and returns the last status.
std::string eventually200From(const char* source, uint16_t port) {
    std::string status;
    for (int i = 0; i < 100 && status != "HTTP/1.1 200 OK"; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = healthFrom(source, port);
    }
    return status;
}

// A request whose body is still to come: the server has read its header (it said 100
// Continue) and is busy with it.
std::unique_ptr<RawClient> busyRawClient(const char* source, uint16_t port) {
    auto c = std::make_unique<RawClient>(source, port);
    c->send(
        "POST /loadGameDB.php HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n"
        "Expect: 100-continue\r\n\r\n");
    EXPECT_EQ(statusLine(c->receive(std::chrono::milliseconds(5000), false)),
              "HTTP/1.1 100 Continue");
    return c;
}

class ConnectionLimit : public SqliteServerTest {};

TEST_F(ConnectionLimit, OneAddressCannotHoldMoreThanItsShare) {
    HttpConfig http;
    http.maxConnectionsPerClient = 4;
    auto& s = start({}, http);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawClient>("127.0.0.1", s.port()));
    // Connections are taken in the order they came: these find the address's share used up.
    for (int i = 0; i < 6; ++i) {
        RawClient extra("127.0.0.1", s.port());
        extra.send(kHealth);
        EXPECT_EQ(statusLine(extra.receive()), "HTTP/1.1 503 Service Unavailable") << i;
    }
    EXPECT_EQ(healthFrom("127.0.0.2", s.port()), "HTTP/1.1 200 OK");
    held.clear();
    // Once its connections have closed, the address is served again.
    EXPECT_EQ(eventually200From("127.0.0.1", s.port()), "HTTP/1.1 200 OK");
}

TEST_F(ConnectionLimit, AtTheLimitAnIdleConnectionMakesRoom) {
    HttpConfig http;
    http.maxConnections = 6;
    auto& s = start({}, http);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 6; ++i) idle.push_back(std::make_unique<RawClient>("127.0.0.1", s.port()));
    EXPECT_EQ(healthFrom("127.0.0.2", s.port()), "HTTP/1.1 200 OK");
    int closed = 0;
    for (auto& c : idle) closed += c->closedByServer(std::chrono::milliseconds(200)) ? 1 : 0;
    EXPECT_EQ(closed, 1);
}

TEST_F(ConnectionLimit, AtTheLimitWithNoneIdleANewConnectionIsRefused) {
    HttpConfig http;
    http.maxConnections = 4;
    auto& s = start({}, http);
    std::vector<std::unique_ptr<RawClient>> busy;
    for (int i = 0; i < 4; ++i) busy.push_back(busyRawClient("127.0.0.1", s.port()));
    EXPECT_EQ(healthFrom("127.0.0.2", s.port()), "HTTP/1.1 503 Service Unavailable");
    // A busy request that ends leaves its connection idle, and that makes room.
    busy[0]->send("lvl=total");
    EXPECT_EQ(statusLine(busy[0]->receive(std::chrono::milliseconds(5000), false)),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(eventually200From("127.0.0.2", s.port()), "HTTP/1.1 200 OK");
    // The others were never disturbed.
    for (size_t i = 1; i < busy.size(); ++i) {
        busy[i]->send("lvl=total");
        EXPECT_EQ(statusLine(busy[i]->receive(std::chrono::milliseconds(5000), false)),
                  "HTTP/1.1 200 OK")
            << i;
    }
}

}  // namespace
}  // namespace gira::server::test
