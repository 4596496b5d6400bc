// Behind a load balancer every player's connection comes from the balancer's address: from a
// trusted one the server takes each request's client from X-Forwarded-For (its last entry) for
// the login throttle, and does not hold the balancer to one client's share of connections. From
// anyone else the header means nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "Options.h"

namespace gira::server::test {
namespace {

std::string statusLine(const std::string& raw) {
    return raw.substr(0, raw.find("\r\n"));
}

// A wrong-password login from `source`, its client named `forwarded` (none when empty); the
// reply's resultado.
std::string badLogin(const char* source, uint16_t port, const std::string& forwarded) {
    const std::string body = "username=ana&pass=wrong";
    RawClient c(source, port);
    c.send("POST /validateUserDBmd5.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
           (forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n") +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string reply = c.receive();
    const auto at = reply.find("resultado=");
    return at == std::string::npos ? statusLine(reply) : reply.substr(at + 10);
}

std::string healthFrom(const char* source, uint16_t port) {
    RawClient c(source, port);
    c.send("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return statusLine(c.receive());
}

TEST(TrustedProxyFlag, TakesAddressesAsTheSocketsWriteThem) {
    const char* argv[] = {"gira-server", "--trusted-proxy", "10.0.0.5", "--trusted-proxy",
                          "2001:DB8:0:0::1"};
    const Options o = parseOptions(5, argv);
    EXPECT_EQ(o.trustedProxies, (std::vector<std::string>{"10.0.0.5", "2001:db8::1"}));
    for (const char* bad : {"", "balancer.example", "10.0.0.256", "10.0.0.5:80", "::1/128"}) {
        const char* args[] = {"gira-server", "--trusted-proxy", bad};
        EXPECT_THROW(parseOptions(3, args), std::invalid_argument) << bad;
    }
}

class TrustedProxy : public SqliteServerTest {};

TEST_F(TrustedProxy, TheThrottleCountsTheClientTheBalancerNames) {
    ApiConfig api;
    api.throttle.failuresPerName = 100;
    api.throttle.failuresPerAddress = 2;
    HttpConfig http;
    http.trustedProxies = {"127.0.0.2"};
    auto& s = start(api, http);
    s.registerUser("ana", "right-pw", "ana@example.com");

    // Two players behind the balancer: one guessing, one not.
    EXPECT_EQ(badLogin("127.0.0.2", s.port(), "10.0.0.1"), "Error");
    EXPECT_EQ(badLogin("127.0.0.2", s.port(), "203.0.113.9, 10.0.0.1"), "Error");
    EXPECT_EQ(badLogin("127.0.0.2", s.port(), "10.0.0.1"), "Throttled");
    EXPECT_EQ(badLogin("127.0.0.2", s.port(), "10.0.0.2"), "Error") << "another player is free";
    // A forged first entry does not move a client: the balancer's own entry is the last.
    EXPECT_EQ(badLogin("127.0.0.2", s.port(), "10.0.0.2, 10.0.0.1"), "Throttled");

    // Not from the balancer: the header is the client's word, and ignored.
    EXPECT_EQ(badLogin("127.0.0.3", s.port(), "10.0.0.7"), "Error");
    EXPECT_EQ(badLogin("127.0.0.3", s.port(), "10.0.0.8"), "Error");
    EXPECT_EQ(badLogin("127.0.0.3", s.port(), "10.0.0.9"), "Throttled");
}

TEST_F(TrustedProxy, TheBalancerIsNotHeldToOneClientsShareOfConnections) {
    HttpConfig http;
    http.maxConnectionsPerClient = 2;
    http.trustedProxies = {"127.0.0.2"};
    auto& s = start({}, http);
    std::vector<std::unique_ptr<RawClient>> held;
    for (const char* source : {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2", "127.0.0.2"}) {
        held.push_back(std::make_unique<RawClient>(source, s.port()));
    }
    EXPECT_EQ(healthFrom("127.0.0.2", s.port()), "HTTP/1.1 200 OK");
    EXPECT_EQ(healthFrom("127.0.0.1", s.port()), "HTTP/1.1 503 Service Unavailable");
}

}  // namespace
}  // namespace gira::server::test
