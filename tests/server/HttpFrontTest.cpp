// The HTTP front: paths, methods, limits, refused bodies, keep-alive, health, metrics and
// login throttling.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

// Drives a server running inside the test process over loopback and checks what comes back on the
// wire. A test first calls start(), with an HttpConfig or ApiConfig where it needs a path, time or
// count changed, then talks to the port it got. request() serves where a parsed reply is enough;
// rawExchange(), RawClient and bare sockets serve where exact bytes, framing or timing matter.
// Refusals are checked twice over where harm is possible: by the status, and by state read
// afterwards, such as a player's profile or a later health check. The header tests are tables of
// cases run by parameterised fixtures.
class HttpFront : public SqliteServerTest {};

// Without a CR LF, find gives npos and substr returns the whole text, so a reply cut short appears
// in full in the failure message and an empty one stays empty.
std::string statusLine(const std::string& raw) {
    return raw.substr(0, raw.find("\r\n"));
}

TEST_F(HttpFront, PathsAndMethods) {
    HttpConfig http;
    http.basePath = "/game";
    auto& s = start({}, http);
    EXPECT_EQ(request(s.port(), "/game/loadGameDB.php", "lvl=total").status, 200);
    // The base path is required, not merely allowed: a script that exists answers 404 when asked
    // for without the prefix.
    EXPECT_EQ(request(s.port(), "/loadGameDB.php", "lvl=total").status, 404);
    EXPECT_EQ(request(s.port(), "/game/unknown.php", "").status, 404);
    EXPECT_EQ(request(s.port(), "/game/", "").status, 404);
    // A known path with the wrong method gives 405, while an unknown one gives 404 as above.
    EXPECT_EQ(request(s.port(), "/game/loadGameDB.php", "", "GET").status, 405);
    // The health check sits outside the base path, so a probe needs no knowledge of how the game
    // is mounted.
    auto health = request(s.port(), "/healthz", "", "GET");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    EXPECT_EQ(request(s.port(), "/healthz", "", "POST").status, 405);
}

TEST_F(HttpFront, QueryStringIsNeverReadAsFields) {
    auto& s = start();
    ASSERT_EQ(s.registerUser("q", "pw", "q@example.com"), "Ok");
    // The URL carries a full set of registration fields and the body is empty, so an "Ok" here
    // could come only from reading the query.
    auto reg = request(s.port(), "/registerUser_email3.php?username=x&pass=y&email=x@y.com", "");
    EXPECT_EQ(form::decode(reg.body).at("writing"), "Error");
    auto login = request(s.port(), "/validateUserDBmd5.php?username=q&pass=pw", "");
    // The name and password are those of a real account, so the refusal is due to where they
    // stand. An absent field reads as an empty string here and passes as well.
    EXPECT_NE(login.vars["resultado"], "OK");
    // Fields in the body count; the query beside them is ignored.
    auto both = request(s.port(), "/validateUserDBmd5.php?pass=wrong", "username=q&pass=pw");
    EXPECT_EQ(both.vars["resultado"], "OK");
}

TEST_F(HttpFront, OversizedChunkedAndGarbageBodiesAreRefusedWithoutHarm) {
    auto& s = start();
    Player p = newPlayer(s, "keeper");
    // The snapshot is compared at the end of the test, which shows that none of the requests in
    // between changed the account.
    auto before = p.profile();
    const std::string big(9000, 'a');

    auto tooLarge = rawExchange(s.port(),
                                "POST /saveQuiz.php HTTP/1.1\r\nHost: x\r\n"
                                "Content-Length: 9000\r\n\r\n" +
                                    big);
    EXPECT_EQ(statusLine(tooLarge), "HTTP/1.1 413 Payload Too Large");

    // Six bytes follow a claim of 100000000, so the refusal has to come from the declared length.
    // A server that waited for the rest of the body would not give this answer.
    auto claimedLarge = rawExchange(s.port(),
                                    "POST /saveQuiz.php HTTP/1.1\r\nHost: x\r\n"
                                    "Content-Length: 100000000\r\n\r\nfans=1");
    EXPECT_EQ(statusLine(claimedLarge), "HTTP/1.1 413 Payload Too Large");

    // The session is valid and the field well formed, so if the chunked body were read and
    // applied, the profile comparison below could show it.
    std::string chunkedBody = "username=keeper&session=" + p.session + "&fans=30";
    char size[16];
    // Chunk sizes go on the wire in hexadecimal: a body of 60 bytes would be announced as 3c.
    std::snprintf(size, sizeof size, "%zx", chunkedBody.size());
    // The coding itself is correct, down to the closing zero-length chunk, so 411 answers the
    // missing Content-Length and not a syntax error.
    auto chunked = rawExchange(s.port(),
                               "POST /saveQuiz.php HTTP/1.1\r\nHost: x\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n" +
                                   std::string(size) + "\r\n" + chunkedBody + "\r\n0\r\n\r\n");
    EXPECT_EQ(statusLine(chunked), "HTTP/1.1 411 Length Required");

    // Another transfer coding: the body's end is unknown. Read as an empty body, the bytes
    // after the headers would be taken for a second request on the kept-alive connection.
    const std::string smuggled = "POST /saveQuiz.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                 std::to_string(chunkedBody.size()) + "\r\n\r\n" + chunkedBody;
    auto gzip = rawExchange(s.port(),
                            "POST /loadGameDB.php HTTP/1.1\r\nHost: x\r\n"
                            "Transfer-Encoding: gzip\r\n\r\n" +
                                smuggled);
    EXPECT_EQ(statusLine(gzip), "HTTP/1.1 400 Bad Request");
    // The search starts at 1 to step over the status line at position 0. A match further on would
    // mean that the trailing bytes had been answered as a request of their own.
    EXPECT_EQ(gzip.find("HTTP/1.1", 1), std::string::npos) << "a second reply: " << gzip;

    auto bigHeader = rawExchange(s.port(), "POST /saveQuiz.php HTTP/1.1\r\nHost: x\r\nX-Pad: " +
                                               std::string(10000, 'h') + "\r\n\r\n");
    EXPECT_EQ(statusLine(bigHeader), "HTTP/1.1 431 Request Header Fields Too Large");

    auto notHttp = rawExchange(s.port(), "\x16\x03\x01\x02\x00garbage\r\n\r\n");
    EXPECT_EQ(statusLine(notHttp), "HTTP/1.1 400 Bad Request");

    // The explicit length of 10 keeps the first entry's leading zero byte, where conversion from a
    // plain literal would end. The last entry has a valid session, so its refusal must rest on the
    // value of fans and not on the login.
    const std::vector<std::string> garbage = {
        std::string("\x00\xff\xfe binary", 10),
        "%%%%",
        "username=keeper&fans=%G0",
        "&&&==&",
        std::string(8000, '='),
        "username=keeper&session=" + p.session + "&fans=\x80"};
    for (const auto& g : garbage) {
        auto r = request(s.port(), "/saveQuiz.php", g);
        // Either answer counts as a refusal: the 401 status, or a reply whose writing field says
        // Error.
        EXPECT_TRUE(r.status == 401 || r.vars["writing"] == "Error") << r.status;
    }
    EXPECT_EQ(p.profile(), before);
    EXPECT_EQ(request(s.port(), "/healthz", "", "GET").status, 200);
}

// A GET /healthz whose header block (request line to the empty line, every CR LF counted) is
// `total` bytes, padded with header lines of about `lineBytes` bytes each.
std::string headerBlockOf(size_t total, size_t lineBytes) {
    std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    const std::string end = "\r\n";
    // The name, colon and CR LF take 4 bytes, the shortest line possible. A smaller count would
    // wrap below zero as a size_t and ask for an impossible string.
    auto line = [](size_t bytes) { return "x:" + std::string(bytes - 4, 'p') + "\r\n"; };
    while (head.size() + end.size() + 2 * lineBytes <= total) head += line(lineBytes);
    // The loop stops while there is still room for a line of at least lineBytes, so this last one
    // absorbs the remainder without falling under 4 bytes. For a total of 8192 with lines of 10,
    // 812 lines bring head to 8171 and the last line takes 19. With lines of 8000 the loop adds
    // nothing and the last line takes 8139.
    head += line(total - head.size() - end.size());
    return head + end;
}

// The total is exact, while lineBytes is a target that the last padding line may exceed; it must
// be at least 4.
struct HeaderCase {
    const char* what;
    size_t total;
    size_t lineBytes;
    const char* status;
};
// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// struct's raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.what;
}

class HeaderLimit : public HttpFront, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderLimit, CountsEveryByteOfTheHeaderBlock) {
    const auto& c = GetParam();
    auto& s = start();
    const std::string block = headerBlockOf(c.total, c.lineBytes);
    // A block one byte off would test the wrong side of the limit, so the builder is checked
    // before the server is.
    ASSERT_EQ(block.size(), c.total);
    EXPECT_EQ(statusLine(rawExchange(s.port(), block)), c.status) << c.what;
}

// The limit is 8192 bytes inclusive. The pairs at 8192 and 8193 use one long line and then many
// short ones, so a count that left out line ends or separators would fail the short ones. The 866
// lines are 864 of padding plus Host and Connection.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HeaderLimit,
    ::testing::Values(HeaderCase{"one long line at the limit", 8192, 8000, "HTTP/1.1 200 OK"},
                      HeaderCase{"one long line a byte over", 8193, 8000,
                                 "HTTP/1.1 431 Request Header Fields Too Large"},
                      HeaderCase{"short lines at the limit", 8192, 10, "HTTP/1.1 200 OK"},
                      HeaderCase{"short lines a byte over", 8193, 10,
                                 "HTTP/1.1 431 Request Header Fields Too Large"},
                      HeaderCase{"866 short lines", 8694, 10,
                                 "HTTP/1.1 431 Request Header Fields Too Large"},
                      HeaderCase{"shortest lines, far over", 12000, 4,
                                 "HTTP/1.1 431 Request Header Fields Too Large"}));

TEST_F(HttpFront, AHeaderThatNeverEndsIsCutAtTheLimit) {
    auto& s = start();
    const int fd = connectLoopback(s.port());
    ASSERT_GE(fd, 0);
    // A few lines at a time, so that the server reads it in small parts, and never the empty
    // line that would end it.
    std::string part = "GET /healthz HTTP/1.1\r\n";
    size_t sent = 0;
    pollfd answer{fd, POLLIN, 0};
    // A poll result of 0 means that nothing came back within a millisecond, so the loop sends on
    // until the server answers or closes. The 64 KiB bound ends the loop if the server sets no
    // limit.
    while (sent < 64 * 1024 && poll(&answer, 1, 1) == 0) {
        // MSG_NOSIGNAL makes a send on a closed connection fail with an error; otherwise SIGPIPE
        // would end the test process.
        if (send(fd, part.data(), part.size(), MSG_NOSIGNAL) <= 0) break;
        sent += part.size();
        part = "x-line: " + std::string(190, 'p') + "\r\n";
    }
    answer.revents = 0;
    ASSERT_EQ(poll(&answer, 1, 5000), 1) << "no answer after " << sent << " bytes";
    // The zeroed buffer, with its last byte left out of the recv, keeps the text terminated for
    // statusLine.
    char buf[256] = {};
    ASSERT_GT(recv(fd, buf, sizeof buf - 1, 0), 0);
    close(fd);
    EXPECT_EQ(statusLine(buf), "HTTP/1.1 431 Request Header Fields Too Large");
    // The count covers bytes handed to the kernel, which can run ahead of what the server has
    // read. The bound is therefore twice the 8192-byte limit and not the limit itself.
    EXPECT_LT(sent, 16u * 1024);
}

struct DripCase {
    const char* name;
    const char* first;  // sent at once: the last request whole, if any
    bool drips;         // then a header a byte at a time
    bool cut;           // the server ends the connection within the drip's time
};

class HeaderDrip : public SqliteServerTest, public ::testing::WithParamInterface<DripCase> {};

// The request time (here 1 s) holds from a header's first byte to its empty line, however
// slowly the bytes come; a connection with nothing begun waits the idle time (here 30 s).
TEST_P(HeaderDrip, AHeaderMustArriveWholeWithinTheRequestTime) {
    HttpConfig http;
    http.readTimeout = std::chrono::seconds(1);
    http.idleTimeout = std::chrono::seconds(30);
    auto& s = start({}, http);
    RawClient c("127.0.0.1", s.port());
    c.send(GetParam().first);
    if (!std::string(GetParam().first).empty()) {
        // The reply is taken off the connection first, so the wait below starts on a kept-alive
        // connection with no request outstanding.
        EXPECT_EQ(statusLine(c.receive(std::chrono::milliseconds(5000), false)), "HTTP/1.1 200 OK");
    }
    // The header is 84 bytes long and at most 30 of them are sent, so it cannot complete and the
    // drip cannot end in an ordinary reply.
    const std::string header =
        "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(40, 'd') + "\r\n\r\n";
    bool cut = false;
    // 30 pauses of 100 ms: three times the request time.
    for (size_t i = 0; i < 30 && !cut; ++i) {
        if (GetParam().drips) c.send(header.substr(i, 1));
        // The check is also the pause between bytes. Were the request time restarted by each byte,
        // 100 ms gaps would never reach 1 s and the connection would outlive the loop.
        cut = c.closedByServer(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(cut, GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderDrip,
    ::testing::Values(DripCase{"OnANewConnection", "", true, true},
                      DripCase{"AfterAKeptAliveRequest", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n",
                               true, true},
                      DripCase{"NothingSentWaitsTheIdleTime", "", false, false},
                      DripCase{"NothingSentAfterARequestWaitsTheIdleTime",
                               "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The niceness of each thread of this process, from /proc/self/task/TID/stat (field 19).
std::vector<long> threadNiceness() {
    std::vector<long> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The thread name in parentheses may itself hold spaces or parentheses, so splitting into
        // fields starts after the last closing one.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after "(comm) "
        std::string field;
        // The text left after the name begins with field 3, hence the first index; the loop then
        // reads up to field 19.
        for (int i = 3; i <= 19 && fields >> field; ++i) {
            if (i == 19) out.push_back(std::stol(field));
        }
    }
    return out;
}

TEST_F(HttpFront, PasswordsAreHashedBelowTheOtherThreads) {
    auto& s = start();
    const long base = getpriority(PRIO_PROCESS, 0);  // this process's (ctest may run it niced)
    // Niceness ends at 19 on Linux, so the expected value is capped: a base of 0 gives 10, and a
    // base of 12 gives 19.
    const long low = std::min(base + 10, 19L);
    // At 19 a thread could not be lowered further, and low would equal base, so the counts below
    // would tell nothing.
    ASSERT_LT(base, 19);
    const auto before = threadNiceness();
    // No thread may hold the lowered value before a password is hashed, or the count afterwards
    // could not be put down to hashing.
    ASSERT_EQ(std::count(before.begin(), before.end(), low), 0);
    ASSERT_EQ(s.registerUser("nice", "pw-nice", "nice@example.com"), "Ok");
    ASSERT_NE(s.login("nice", "pw-nice"), "");
    const auto after = threadNiceness();
    // The hashing threads that ran (a registration and a login) were lowered; no other was.
    const auto lowered = std::count(after.begin(), after.end(), low);
    // One thread may have served both jobs, or two may have taken one each, so both counts are
    // right.
    EXPECT_GE(lowered, 1);
    EXPECT_LE(lowered, 2);  // the test server's two hashing threads
    EXPECT_EQ(std::count(after.begin(), after.end(), base),
              static_cast<long>(after.size()) - lowered);
}

TEST_F(HttpFront, KeepAliveServesSeveralRequestsOnOneConnection) {
    auto& s = start();
    // The body is exactly the 9 bytes announced. A wrong length would shift the point where the
    // next request on the connection is taken to begin.
    std::string one =
        "POST /loadGameDB.php HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\n"
        "lvl=total";
    // Connection: close on the last request makes the server end the connection once the earlier
    // replies are out.
    std::string last = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    auto raw = rawExchange(s.port(), one + one + last);
    size_t count = 0;
    for (size_t at = raw.find("HTTP/1.1 200"); at != std::string::npos;
         at = raw.find("HTTP/1.1 200", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 3u);
}

TEST_F(HttpFront, MetricsCountRequestsLatencyAndThrottledLogins) {
    ApiConfig api;
    // With one failure allowed per name, the first wrong login uses up the allowance and the
    // second is turned away.
    api.throttle.failuresPerName = 1;
    auto& s = start(api);
    request(s.port(), "/loadGameDB.php", "lvl=total");
    request(s.port(), "/nowhere", "");
    s.login("nobody", "x");
    s.login("nobody", "x");  // throttled
    auto m = request(s.port(), "/metrics", "", "GET");
    EXPECT_EQ(m.status, 200);
    EXPECT_NE(m.body.find("gira_requests_total{path=\"loadGameDB.php\",outcome=\"ok\"} 1\n"),
              std::string::npos);
    // An unknown path is counted under the shared label "other" and not its own text, so made-up
    // paths do not add new series.
    EXPECT_NE(m.body.find("gira_requests_total{path=\"other\",outcome=\"not_found\"} 1\n"),
              std::string::npos);
    EXPECT_NE(m.body.find("outcome=\"throttled\"} 1\n"), std::string::npos);
    // The +Inf bucket holds all timed requests: one load, one unknown path and two logins make 4.
    // The metrics request is not yet in its own reply.
    EXPECT_NE(m.body.find("gira_request_duration_seconds_bucket{le=\"+Inf\"} 4\n"),
              std::string::npos);
    EXPECT_NE(m.body.find("gira_logins_throttled_total 1\n"), std::string::npos);
}

TEST_F(HttpFront, RepeatedFailuresThrottleByNameAndByAddress) {
    ApiConfig api;
    api.throttle.failuresPerName = 3;
    api.throttle.failuresPerAddress = 6;
    auto& s = start(api);
    ASSERT_EQ(s.registerUser("target", "right", "t@example.com"), "Ok");
    ASSERT_EQ(s.registerUser("bystander", "right", "b@example.com"), "Ok");
    // Three failures reach the limit for this name and also put the address at three of its six.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.login("target", "guess" + std::to_string(i)), "");
    // Now even the right password is refused at once, for any spelling of the name.
    auto r = s.post("validateUserDBmd5.php", {{"username", "TARGET"}, {"pass", "right"}});
    EXPECT_EQ(r.var("resultado"), "Throttled");
    // A refusal must not hand out a session, even though the password was right.
    EXPECT_EQ(r.vars.count("session"), 0u);
    // Other names still log in from this address until it has failed six times.
    EXPECT_FALSE(s.login("bystander", "right").empty());
    // Three different names keep each below its own limit, while the address goes from three
    // failures to six. The successful login in between did not clear the address's count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.login("ghost" + std::to_string(i), "x"), "");
    // This account has no failure of its own and gives the right password, so the refusal can come
    // only from the address.
    EXPECT_EQ(s.post("validateUserDBmd5.php", {{"username", "bystander"}, {"pass", "right"}})
                  .var("resultado"),
              "Throttled");
}

}  // namespace
}  // namespace gira::server::test
