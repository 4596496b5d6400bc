// Exchanges that fail run no handler and change nothing; exchanges that overlap finish in any
// order; a client that is gone takes its pending replies with it.
#include <gtest/gtest.h>

#include <optional>

#include "NetFixture.h"
#include "support/ProfileReply.h"

namespace gira::test {
namespace {

// Ten times shorter than the 3000 scripted for the timeOut case, so that exchange ends by its
// limit and not by a reply.
constexpr long kShortTimeoutMs = 300;
// The largest body the short-limit transport takes, 65536 bytes. The limit is inclusive: a body of
// 65536 is delivered and one of 65537 fails.
constexpr std::size_t kCap = 64 * 1024;

// A complete, valid profile whose numbers are 9 and not 0, so a handler that ran by mistake would
// show in the score and fans checked below.
const std::string kProfileReply =
    gira::testing::profileReply("9", "9", "9", "11111", "1111111", "111111111");

class ShortTimeout : public NetFixture {
  protected:
    // The limits go in through the constructor because the fixture's curl client takes them when
    // it is built.
    ShortTimeout() : NetFixture(HttpLimits{kShortTimeoutMs, kCap}) {}
};

struct FailureCase {
    const char* name;
    ScriptedReply reply;
    // When true, the test sends to a port from closedPort() and the scripted reply is never used.
    bool refusedConnection = false;
};

class FailedExchange : public ShortTimeout, public ::testing::WithParamInterface<FailureCase> {};

// The evidence is negative, so several witnesses are kept: the handler count, the loaded hook, the
// profile itself and the log. One of them alone could miss a partial effect.
TEST_P(FailedExchange, RunsNoHandlerAndChangesNothing) {
    const FailureCase& c = GetParam();
    server.script("getUserData.php", c.reply);
    // A working profile waits at this path, so a transport that followed a redirect there would
    // load it and be noticed.
    server.script("elsewhere", {200, kProfileReply});
    const std::string base = c.refusedConnection
                                 ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/"
                                 : server.base();
    // The fixture's own client is already bound to the test server's base, so a second one is made
    // for the chosen address. It shares the transport and scheduler, which lets settle() see its
    // exchange.
    GameServerClient target(
        http, base, [] { return 0; }, &scheduler, &log);
    int loaded = 0;
    replies.hooks().onProfileLoaded = [&] { ++loaded; };
    int handled = 0;
    const Value::List itemsBefore = profile.items;

    // Handing the values to dataOnLoader makes the check real: had a reply got through, it would
    // fill the profile and fire the loaded hook.
    target.loadUserData("u", [&](const form::Values& v) {
        ++handled;
        replies.dataOnLoader(v);
    });
    // No callback can be waited for when the exchange fails, so the test waits for nothing to be
    // in flight and no event to be queued.
    ASSERT_TRUE(settle(5000));

    EXPECT_EQ(handled, 0);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(profile.score_total, 0);
    EXPECT_EQ(profile.fans, 0);
    EXPECT_EQ(profile.items, itemsBefore);
    // At most the developer line naming the path; no redirect was followed.
    ASSERT_LE(log.lines().size(), 1u);
    // rfind with position 0 matches only at the start of the line, which makes it a prefix test.
    for (const auto& line : log.lines()) EXPECT_EQ(line.rfind("server: getUserData.php ", 0), 0u);
    EXPECT_TRUE(server.requestsTo("elsewhere").empty());
}

// Pads a valid profile with one more field to exactly the asked size, so only its length can get
// it refused. The size must be at least that of the profile plus the five bytes of "&pad=",
// because the subtraction is unsigned.
std::string oversize(std::size_t bytes) {
    std::string body = std::string(kProfileReply) + "&pad=";
    body.append(bytes - body.size(), 'x');
    return body;
}

// With a declared length the transport could refuse early; a chunked body announces none, so the
// limit must also hold while bytes arrive. In nothingDecodes each pair has a bad escape or an
// empty name, and a 200 that yields no pair counts as a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedExchange,
    ::testing::Values(FailureCase{"refusedConnection", {}, true},
                      FailureCase{"timeOut", {200, kProfileReply, 3000}},
                      FailureCase{"status500", {500, kProfileReply}},
                      FailureCase{"status401", {401, kProfileReply}},
                      FailureCase{"status404", {404, kProfileReply}},
                      FailureCase{"redirectNotFollowed", {302, kProfileReply}},
                      FailureCase{"oversizeWithLength", {200, oversize(kCap + 1)}},
                      FailureCase{"oversizeChunked",
                                  {200, oversize(4 * kCap), 0, 0, "text/plain", true}},
                      FailureCase{"controlBytes", {200, std::string("\x01\x02score=9", 8)}},
                      FailureCase{"highBytes", {200, "score=9\xff\xfe"}},
                      FailureCase{"nothingDecodes", {200, "%%%&=x&%zz=1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the two oversize cases: the same padding, sent the same way as
// oversizeChunked, but ending right on the limit.
TEST_F(ShortTimeout, AReplyOfExactlyTheCapIsAReply) {
    server.script("getUserData.php", {200, oversize(kCap), 0, 0, "text/plain", true});
    std::vector<form::Values> got;
    client.loadUserData("u", keep(got));
    ASSERT_TRUE(settle());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at("fans"), "9");
}

TEST_F(ShortTimeout, TransportReportsWhyAnExchangeFailed) {
    server.script("a", {500, "writing=Ok"});
    server.script("b", {200, oversize(kCap + 10)});
    server.script("c", {200, "writing=Ok"});
    std::map<std::string, HttpResult> results;
    for (const char* path : {"a", "b", "c"}) {
        // The path is captured by value because the completion runs after the loop variable has
        // moved on, while the results map outlives the pump.
        http.post(server.base() + path, "x=1",
                  [&results, path](const HttpResult& r) { results[path] = r; });
    }
    // Checked before the first pump, which shows that post() returns at once and the three
    // exchanges run side by side.
    EXPECT_EQ(http.inFlight(), 3u);
    ASSERT_TRUE(pumpUntil([&] { return results.size() == 3; }));
    EXPECT_FALSE(results["a"].ok);
    EXPECT_EQ(results["a"].status, 500);
    // The server did send a body with the 500, but the result of a failed exchange does not carry
    // it.
    EXPECT_TRUE(results["a"].body.empty());
    EXPECT_FALSE(results["b"].ok);
    EXPECT_NE(results["b"].error.find("larger than"), std::string::npos);
    EXPECT_TRUE(results["c"].ok);
    EXPECT_EQ(results["c"].status, 200);
    EXPECT_EQ(results["c"].body, "writing=Ok");
}

// Overlapping exchanges wait with the client's usual timeout: the slow reply must come, late,
// on a loaded machine too.
using Overlapping = NetFixture;

TEST_F(Overlapping, RepliesComeInAnyOrder) {
    // The first request is held back by 600 while the second is answered at once, so the replies
    // arrive in the reverse of the sending order.
    server.script("loadGameDB.php", {200, "username0=slow", 600});
    server.script("saveScoreV2.php", {200, "writing=Ok"});
    std::vector<std::string> order;
    client.loadRanking("total", [&](const form::Values& v) { order.push_back(v.at("username0")); });
    client.uploadScore("u", 1, 1, 1, 0, "lvl1_1",
                       [&](const form::Values& v) { order.push_back("score:" + v.at("writing")); });
    // Proves the overlap: if the client queued its requests one behind another, "slow" would come
    // first.
    EXPECT_EQ(http.inFlight(), 2u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(order, (std::vector<std::string>{"score:Ok", "slow"}));
}

TEST_F(ShortTimeout, ACompletionMayStartTheNextRequest) {
    server.script("validateUserDBmd5.php", {200, "resultado=OK"});
    server.script("getUserData.php", {200, kProfileReply});
    std::vector<form::Values> got;
    // The second request is made from inside the first one's handler, so the client must be able
    // to take a new request while it is delivering a reply.
    client.validateUser("u", "p",
                        [&](const form::Values&) { client.loadUserData("u", keep(got)); });
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].at("cash"), "9");
}

TEST_F(ShortTimeout, AClientThatIsGoneRunsNoHandler) {
    server.script("loadGameDB.php", {200, "username0=a", 50});
    int handled = 0;
    {
        // The inner scope destroys this client before the network is pumped, so its handler cannot
        // have run earlier. The transport stays alive and still finishes the exchange.
        GameServerClient gone(
            http, server.base(), [] { return 0; }, &scheduler, &log);
        gone.loadRanking("total", [&](const form::Values&) { ++handled; });
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(handled, 0);
    // Shows that the request did reach the server; without this, a request never sent would pass
    // the test too.
    EXPECT_EQ(server.count(), 1u);
}

// A request the server read and then dropped without a reply: the transport must not send it
// again, not even when the connection it went out on was kept from an earlier exchange (the
// case where libcurl would take the drop for a stale connection and quietly re-send).
struct DropCase {
    const char* path;
    // Takes client and handler as arguments, so one test body can drive calls with different
    // parameters.
    std::function<void(GameServerClient&, GameServerClient::ReplyHandler)> send;
};

// Makes a failing case print its path; otherwise the test library would dump the bytes of the
// struct.
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.path;
}

class DroppedExchange : public NetFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedExchange, GoesOutOnceAndRunsNoHandler) {
    const DropCase& c = GetParam();
    ScriptedReply before{200, "x=1"};
    // Together with waiting for this exchange to end, this leaves an idle connection that the next
    // request can reuse.
    before.keepAlive = true;
    server.script("before", before);
    ScriptedReply dropped;
    dropped.drop = true;
    server.script(c.path, dropped);

    // An earlier exchange whose server keeps the connection open for more.
    std::optional<HttpResult> first;
    http.post(server.base() + "before", "x=1", [&](const HttpResult& r) { first = r; });
    ASSERT_TRUE(pumpUntil([&] { return first.has_value(); }));
    ASSERT_TRUE(first->ok);

    int handled = 0;
    c.send(client, [&](const form::Values&) { ++handled; });
    ASSERT_TRUE(settle());
    // A re-send comes within milliseconds; give it time to show before counting.
    for (int i = 0; i < 20; ++i) http.wait(10);

    EXPECT_EQ(server.requestsTo(c.path).size(), 1u);
    EXPECT_EQ(handled, 0);
    // Exactly one line, so the failure is reported, and reported once.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind(std::string("server: ") + c.path + " failed: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Nine, DroppedExchange,
    ::testing::Values(
        DropCase{"saveItems.php", [](auto& c, auto h) { c.uploadItem("u", "guitarra2", 500, h); }},
        DropCase{"validateUserDBmd5.php", [](auto& c, auto h) { c.validateUser("u", "p", h); }},
        DropCase{"getUserData.php", [](auto& c, auto h) { c.loadUserData("u", h); }},
        DropCase{"registerUser_email3.php",
                 [](auto& c, auto h) { c.reg("u", "p", "u@example.com", h); }},
        DropCase{"saveLogros.php", [](auto& c, auto h) { c.uploadLogros("u", 3, h); }},
        DropCase{"saveLevelsV2.php", [](auto& c, auto h) { c.uploadLevel("u", "lvl1_2", h); }},
        DropCase{"saveScoreV2.php",
                 [](auto& c, auto h) { c.uploadScore("u", 900, 12, 100, 0, "lvl1_1", h); }},
        DropCase{"saveQuiz.php", [](auto& c, auto h) { c.uploadQuiz("u", 40, h); }},
        DropCase{"loadGameDB.php", [](auto& c, auto h) { c.loadRanking("total", h); }}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the path is cut at its dot:
        // "saveItems.php" gives "saveItems".
        std::string name = info.param.path;
        return name.substr(0, name.find('.'));
    });

TEST(CurlHttpClient, DroppingExchangesInFlightRunsNoCompletion) {
    TestHttpServer server;
    server.script("slow", {200, "x=1", 2000});
    // Declared outside the inner scope, so a completion run while the transport is destroyed would
    // still be counted.
    int done = 0;
    {
        CurlHttpClient http;
        http.post(server.base() + "slow", "", [&](const HttpResult&) { ++done; });
        // About 50 ms of pumping gets the exchange under way, well short of the 2000 the reply is
        // held back.
        for (int i = 0; i < 10; ++i) http.wait(5);
    }
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace gira::test
