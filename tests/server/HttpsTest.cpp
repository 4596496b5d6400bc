// The server speaking HTTPS in process: the game's own client through it on both stores, the
// client refusing servers it must not trust, plain HTTP on the HTTPS port, stalled handshakes
// beside a health check, a certificate reload, and the plain-HTTP redirect listener.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "Harness.h"
#include "TlsHarness.h"
#include "http/Redirect.h"
#include "net/GameServerClient.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/MemoryDebugLog.h"

namespace gira::server::test {
namespace {

// One set of certificates for the whole file: a CA the tests trust, a stranger CA, and server
// certificates for this machine (twice, for the reload) and for some other host.
const TestPki& pki() {
    // A function-local static is built once, on first use, and lives until the process ends, so
    // the tests share the files and the returned reference stays valid.
    static const TestPki made = [] {
        TestPki p(freshDir());
        p.ca("ca");
        p.ca("stranger");
        // Both the address and the name are listed, because the trust cases reach the same server
        // by each of them.
        p.server("local", "ca", "IP:127.0.0.1,DNS:localhost");
        p.server("renewed", "ca", "IP:127.0.0.1,DNS:localhost");
        // It is signed by the trusted CA, so a refusal of this one comes down to the host name.
        p.server("elsewhere", "ca", "DNS:elsewhere.example");
        p.server("rsa", "ca", "IP:127.0.0.1,DNS:localhost", true);
        return p;
    }();
    return made;
}

// The name must be one made in pki(). Settings other than the certificate and key keep their
// defaults, and callers change them on the returned copy.
HttpConfig https(const std::string& cert) {
    HttpConfig c;
    c.tlsCert = pki().crt(cert);
    c.tlsKey = pki().key(cert);
    return c;
}

// The game's client over CurlHttpClient, driven until nothing is in flight.
struct GameClient {
    // The base is the server address requests go to, and an empty caFile leaves the client with
    // the system's store. Unlike the outbox tests, this client is given no scheduler.
    GameClient(const std::string& base, const std::string& caFile)
        : http(HttpLimits{}, caFile),
          client(
              http, base, [] { return 0; }, nullptr, &log) {}
    // The qualification is needed: inside the struct the member's name hides the free function of
    // the same name.
    void settle() { test::settle(http); }
    // The order of these members matters. The client is handed http and the log, so it is declared
    // last: it is built after them and destroyed before them.
    CurlHttpClient http;
    MemoryDebugLog log;
    GameServerClient client;
};

class HttpsStores : public StoreTest {};

TEST_P(HttpsStores, LoginAndSaveThroughTheGamesClient) {
    start({}, https("local"));
    GameClient game("https://127.0.0.1:" + std::to_string(server->port()), pki().crt("ca"));
    form::Values got;
    // Each reply overwrites got, so the checks must follow the settle() of their own request and
    // come before the next one.
    auto keep = [&](const form::Values& v) { got = v; };

    // The password holds a space and a non-ASCII letter, so it must be encoded the same way at
    // registration and at login for the next step to succeed.
    game.client.reg("Ana", "sé cret", "ana@example.com", keep);
    game.settle();
    ASSERT_EQ(got["writing"], "Ok") << (game.log.lines().empty() ? "" : game.log.lines().back());
    game.client.validateUser("Ana", "sé cret", keep);
    game.settle();
    ASSERT_EQ(got["resultado"], "OK");
    // The score upload that follows acts for a logged-in account, so the test stops here if the
    // login left no session.
    ASSERT_TRUE(game.client.hasSession("Ana"));
    game.client.uploadScore("Ana", 560, 197, 100, 0, "lvl1_1", keep);
    game.settle();
    EXPECT_EQ(got["writing"], "Ok");
    game.client.loadUserData("Ana", keep);
    game.settle();
    // The account is new and this was its first report, so the totals read back equal the reported
    // 560 and 197.
    EXPECT_EQ(got["score"], "560");
    EXPECT_EQ(got["fans"], "197");
}

INSTANTIATE_TEST_SUITE_P(Stores, HttpsStores, GIRA_ALL_STORES);

// A case pairs the certificate the server shows with the CA the client trusts and the host it asks
// for, so that either the issuer or the name can be made wrong by itself.
struct TrustCase {
    const char* name;
    const char* serverCert;
    const char* clientCa;  // "" is the system's store
    const char* host;      // in the server address
    bool accepted;
};

class HttpsTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(HttpsTrust, TheClientTakesRepliesOnlyFromAServerItCanVerify) {
    const TrustCase& c = GetParam();
    auto db = TestStore::open("sqlite");
    TestServer server(db->store(), {}, https(c.serverCert));
    const std::string ca = *c.clientCa ? pki().crt(c.clientCa) : "";
    GameClient game("https://" + std::string(c.host) + ":" + std::to_string(server.port()), ca);
    int handled = 0;
    game.client.loadRanking("total", [&](const form::Values&) { ++handled; });
    game.settle();
    // On a refused certificate the handler is not called at all, so game code waiting on it sees
    // no reply instead of an empty one.
    EXPECT_EQ(handled, c.accepted ? 1 : 0);
    if (!c.accepted) {
        // Refused for the certificate, not for something else along the way.
        ASSERT_EQ(game.log.lines().size(), 1u);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(game.log.lines()[0].rfind("server: loadGameDB.php failed: ", 0), 0u);
        EXPECT_NE(game.log.lines()[0].find("certificate"), std::string::npos)
            << game.log.lines()[0];
    }
}

// WrongHostName keeps a trusted issuer and UntrustedIssuer keeps a matching address, so each fails
// for one reason. NotInTheSystemStore shows that the test CA is accepted only when named to the
// client.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpsTrust,
    ::testing::Values(TrustCase{"AddressInTheCertificate", "local", "ca", "127.0.0.1", true},
                      TrustCase{"NameInTheCertificate", "local", "ca", "localhost", true},
                      TrustCase{"WrongHostName", "elsewhere", "ca", "127.0.0.1", false},
                      TrustCase{"UntrustedIssuer", "local", "stranger", "127.0.0.1", false},
                      TrustCase{"NotInTheSystemStore", "local", "", "127.0.0.1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test gets a fresh SQLite store but makes its own server, since the configs differ. The
// server is a local of the test body, so it is gone before the fixture releases the store it uses.
class HttpsServer : public ::testing::Test {
  protected:
    void SetUp() override { db = TestStore::open("sqlite"); }
    std::unique_ptr<TestStore> db;
};

TEST_F(HttpsServer, PlainHttpOnTheHttpsPortIsDroppedAndTheServerCarriesOn) {
    TestServer server(db->store(), {}, https("local"));
    // The request is not a TLS record, so the handshake cannot succeed. The check looks for an
    // HTTP reply and not for silence, which leaves room for a TLS alert.
    const std::string got = rawExchange(server.port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(got.find("HTTP/1.1"), std::string::npos) << got;  // never answered in the clear
    TlsClient client(server.port(), pki().crt("ca"));
    ASSERT_TRUE(client.connected()) << client.error();
    EXPECT_EQ(client.get("/healthz").status, 200);
}

struct VersionCase {
    const char* name;
    int version;
    bool accepted;
};

class HttpsVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(HttpsVersions, OnlyTls12And13AreSpoken) {
    auto db = TestStore::open("sqlite");
    TestServer server(db->store(), {}, https("local"));
    // A refused version shows as connected() being false, with the reason in error(); a request is
    // tried only where the handshake is expected to succeed.
    TlsClient client(server.port(), pki().crt("ca"), "127.0.0.1", GetParam().version);
    EXPECT_EQ(client.connected(), GetParam().accepted) << client.error();
    if (GetParam().accepted) {
        EXPECT_EQ(client.get("/healthz").status, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpsVersions,
                         ::testing::Values(VersionCase{"Tls10", TLS1_VERSION, false},
                                           VersionCase{"Tls11", TLS1_1_VERSION, false},
                                           VersionCase{"Tls12", TLS1_2_VERSION, true},
                                           VersionCase{"Tls13", TLS1_3_VERSION, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SuiteCase {
    const char* name;
    const char* offered;  // the TLS 1.2 suites the client offers
    bool accepted;
};

class HttpsSuites : public ::testing::TestWithParam<SuiteCase> {};

// With an RSA certificate a client that offers only static-RSA key exchange (no forward
// secrecy) or CBC finds nothing in common; the forward-secret AEAD suites are agreed.
TEST_P(HttpsSuites, Tls12OffersForwardSecretAeadSuitesOnly) {
    auto db = TestStore::open("sqlite");
    // The suites below authenticate with an RSA key. With a certificate of another key type they
    // would fail for that reason, and the refusals would prove nothing about the server's choice.
    TestServer server(db->store(), {}, https("rsa"));
    // The version is given as TLS 1.2 because TLS 1.3 negotiates its suites from a separate list,
    // which this offer does not govern.
    TlsClient client(server.port(), pki().crt("ca"), "127.0.0.1", TLS1_2_VERSION,
                     GetParam().offered);
    EXPECT_EQ(client.connected(), GetParam().accepted) << client.error();
    if (GetParam().accepted) {
        // The client offers a single suite, so the one agreed must be that one.
        EXPECT_EQ(client.cipher(), GetParam().offered);
        EXPECT_EQ(client.get("/healthz").status, 200);
    }
}

// The refused cases fall short in different ways: the static-RSA ones lack an ephemeral key
// exchange, and EcdheRsaCbc has one but uses CBC. DheRsaGcm has both properties and is refused
// too, so the suites agreed here are the ECDHE ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpsSuites,
    ::testing::Values(SuiteCase{"StaticRsaAes128Gcm", "AES128-GCM-SHA256", false},
                      SuiteCase{"StaticRsaAes256Gcm", "AES256-GCM-SHA384", false},
                      SuiteCase{"StaticRsaAes128Cbc", "AES128-SHA256", false},
                      SuiteCase{"StaticRsaAes256Cbc", "AES256-SHA", false},
                      SuiteCase{"EcdheRsaCbc", "ECDHE-RSA-AES128-SHA256", false},
                      SuiteCase{"DheRsaGcm", "DHE-RSA-AES128-GCM-SHA256", false},
                      SuiteCase{"EcdheRsaAes128Gcm", "ECDHE-RSA-AES128-GCM-SHA256", true},
                      SuiteCase{"EcdheRsaAes256Gcm", "ECDHE-RSA-AES256-GCM-SHA384", true},
                      SuiteCase{"EcdheRsaChacha", "ECDHE-RSA-CHACHA20-POLY1305", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpsServer, RenegotiationIsRefused) {
    TestServer server(db->store(), {}, https("local"));
    // TLS 1.3 has no renegotiation, so the test must ask for 1.2 to have something to refuse.
    TlsClient client(server.port(), pki().crt("ca"), "127.0.0.1", TLS1_2_VERSION);
    ASSERT_TRUE(client.connected()) << client.error();
    // A working request first shows that the connection was sound before the renegotiation was
    // tried.
    ASSERT_EQ(client.get("/healthz").status, 200);
    EXPECT_FALSE(client.renegotiate());
    TlsClient next(server.port(), pki().crt("ca"));  // and the server carries on
    ASSERT_TRUE(next.connected()) << next.error();
    EXPECT_EQ(next.get("/healthz").status, 200);
}

// Waits for the server to end a connection; false if it is still open after the wait.
bool closedByServer(int fd) {
    // The time-out applies to each recv, so the 15 seconds start again after data such as an alert
    // arrives.
    timeval tv{15, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) continue;  // an alert
        // Zero is an orderly close. Of the errors, EAGAIN means the time-out ran out with the
        // connection still open, while others, such as a reset, count as ended.
        return n == 0 || errno != EAGAIN;
    }
}

TEST_F(HttpsServer, StalledHandshakesDoNotStarveTheHealthCheckAndAreCut) {
    HttpConfig config = https("local");
    // The request time also bounds the handshake, so a short one lets the test see the stalled
    // connections cut without a long wait.
    config.readTimeout = std::chrono::seconds(1);
    config.maxConnectionsPerClient = 1000;  // every connection here comes from 127.0.0.1
    TestServer server(db->store(), {}, config);
    // Half say nothing at all; half begin a ClientHello and never finish it.
    std::vector<int> stalled;
    for (int i = 0; i < 160; ++i) {
        const int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        if (i % 2 == 1) {
            static const char partialHello[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03";
            // The length comes from sizeof, less the closing zero: 11 bytes. The array has zero
            // bytes inside, where strlen would stop early.
            send(fd, partialHello, sizeof partialHello - 1, MSG_NOSIGNAL);
        }
        stalled.push_back(fd);
    }
    // These handshakes compete with the 160 stalled ones. If the server took connections one at a
    // time, at a second each, a health check could wait minutes.
    for (int i = 0; i < 3; ++i) {
        TlsClient client(server.port(), pki().crt("ca"));
        ASSERT_TRUE(client.connected()) << client.error();
        EXPECT_EQ(client.get("/healthz").status, 200);
    }
    int open = 0;
    for (int fd : stalled) {
        // The check runs before the close on this side, so an ended connection is the server's
        // doing. Each descriptor is closed whatever the outcome.
        if (!closedByServer(fd)) ++open;
        close(fd);
    }
    EXPECT_EQ(open, 0);
}

TEST_F(HttpsServer, AReloadServesTheNewCertificateToNewHandshakesOnly) {
    const std::string dir = freshDir();
    // The paths in the config stay the same and only the files behind them change, as in a renewal
    // on a running server.
    auto place = [&](const std::string& name) {
        std::filesystem::copy_file(pki().crt(name), dir + "/live.crt",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(pki().key(name), dir + "/live.key",
                                   std::filesystem::copy_options::overwrite_existing);
    };
    place("local");
    HttpConfig config;
    config.tlsCert = dir + "/live.crt";
    config.tlsKey = dir + "/live.key";
    TestServer server(db->store(), {}, config);
    TlsClient before(server.port(), pki().crt("ca"));
    ASSERT_TRUE(before.connected()) << before.error();
    // The fingerprint tells the certificates apart: local and renewed have the same names and
    // issuer, so a successful handshake alone would not show which was served.
    EXPECT_EQ(before.peerFingerprint(), certFingerprint(pki().crt("local")));

    place("renewed");
    // An empty optional means the reload succeeded; a failure carries the reason as text.
    EXPECT_EQ(server.http().reloadTls(), std::nullopt);
    TlsClient after(server.port(), pki().crt("ca"));
    ASSERT_TRUE(after.connected()) << after.error();
    EXPECT_EQ(after.peerFingerprint(), certFingerprint(pki().crt("renewed")));
    EXPECT_EQ(before.get("/healthz").status, 200);  // the open connection goes on

    // A renewal half written: the key of another certificate. The one in use stays.
    std::filesystem::copy_file(pki().key("local"), dir + "/live.key",
                               std::filesystem::copy_options::overwrite_existing);
    // The certificate file is still the renewed one while the key is now local's, so the pair
    // cannot match.
    auto why = server.http().reloadTls();
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find("does not match"), std::string::npos) << *why;
    TlsClient still(server.port(), pki().crt("ca"));
    ASSERT_TRUE(still.connected()) << still.error();
    // New handshakes still get the renewed certificate, so the failed reload replaced nothing.
    EXPECT_EQ(still.peerFingerprint(), certFingerprint(pki().crt("renewed")));
}

TEST_F(HttpsServer, PlainHttpOnTheRedirectListenerIsSentToTheHttpsAddress) {
    HttpConfig config = https("local");
    // Setting this host turns on the redirect listener, which has a port of its own beside the
    // HTTPS one.
    config.redirectHost = "127.0.0.1";
    TestServer server(db->store(), {}, config);
    ASSERT_NE(server.http().redirectPort(), 0);
    const std::string got =
        rawExchange(server.http().redirectPort(),
                    "POST /game/saveScoreV2.php?a=1 HTTP/1.1\r\nHost: gira.home:8080\r\n"
                    "Content-Length: 3\r\nConnection: close\r\n\r\nx=1");
    // Status 308 tells the client to repeat the same method and body, where 301 or 302 may turn a
    // POST into a GET and lose the fields.
    EXPECT_EQ(got.rfind("HTTP/1.1 308", 0), 0u) << got;
    // The host comes from the request's Host header, but its port 8080 gives way to the HTTPS
    // port; the path and query are kept as sent.
    EXPECT_NE(got.find("Location: https://gira.home:" + std::to_string(server.port()) +
                       "/game/saveScoreV2.php?a=1\r\n"),
              std::string::npos)
        << got;
}

struct LocationCase {
    const char* hostHeader;
    const char* target;
    const char* listenHost;
    uint16_t port;
    const char* location;  // "" for none
};

class RedirectLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(RedirectLocation, KeepsTheAskedHostAndTargetOnTheHttpsPort) {
    const LocationCase& c = GetParam();
    // The function is called directly with no server running, so header values that are awkward to
    // send can be tried too.
    auto got = httpsLocation(c.hostHeader, c.target, c.listenHost, c.port);
    // No location and an empty one compare alike here, which lets the table write "" for none.
    EXPECT_EQ(got.value_or(""), c.location);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectLocation,
    ::testing::Values(
        LocationCase{"gira.home", "/", "0.0.0.0", 8443, "https://gira.home:8443/"},
        LocationCase{"gira.home:80", "/a?b=c", "0.0.0.0", 443, "https://gira.home/a?b=c"},
        LocationCase{"192.168.1.20:8080", "/x", "0.0.0.0", 8443, "https://192.168.1.20:8443/x"},
        LocationCase{"[::1]:8080", "/x", "::", 8443, "https://[::1]:8443/x"},
        LocationCase{"[::1", "/x", "::", 8443, ""},
        // Not a host name: the listener's own address stands in, if it has one.
        LocationCase{"a b", "/x", "127.0.0.1", 8443, "https://127.0.0.1:8443/x"},
        LocationCase{"evil.example/path", "/x", "0.0.0.0", 8443, ""},
        // A header line smuggled into the Location never gets there.
        LocationCase{"gira.home\r\nSet-Cookie: a=b", "/x", "0.0.0.0", 8443, ""},
        LocationCase{"[::1]\r\nSet-Cookie: a=b", "/x", "127.0.0.1", 8443,
                     "https://127.0.0.1:8443/x"},
        LocationCase{"", "/x", "::1", 8443, "https://[::1]:8443/x"},
        LocationCase{"gira.home", "*", "0.0.0.0", 8443, "https://gira.home:8443/"},
        LocationCase{"gira.home", "http://other.example/x", "0.0.0.0", 8443,
                     "https://gira.home:8443/"}));

}  // namespace
}  // namespace gira::server::test
