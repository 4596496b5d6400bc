// Open connections: one client address cannot hold more than its share, and at the server's
// limit connections waiting for their requests (idle, or a body still coming) make room for new
// ones, oldest first; what cannot be served is answered 503 at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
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
// Continue) and waits for the body.
std::unique_ptr<RawClient> bodyToCome(const char* source, uint16_t port) {
    auto c = std::make_unique<RawClient>(source, port);
    c->send(
        "POST /loadGameDB.php HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n"
        "Expect: 100-continue\r\n\r\n");
    EXPECT_EQ(statusLine(c->receive(std::chrono::milliseconds(5000), false)),
              "HTTP/1.1 100 Continue");
    return c;
}

// A store whose rankings wait until the test lets them go: a ranking request sent whole keeps
// its connection busy for as long as the test likes.
class HeldRankings final : public Store {
  public:
    explicit HeldRankings(Store& inner) : inner_(inner) {}
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    std::vector<RankRow> topTotal(int count) override {
        std::unique_lock lock(mutex_);
        ++waiting_;
        wake_.wait(lock, [&] { return released_; });
        --waiting_;
        lock.unlock();
        return inner_.topTotal(count);
    }
    Outcome createAccount(const NewAccount& a) override { return inner_.createAccount(a); }
    std::optional<Credentials> credentials(const std::string& k) override {
        return inner_.credentials(k);
    }
    void addSession(int64_t id, const std::string& t, int64_t e, int64_t n) override {
        inner_.addSession(id, t, e, n);
    }
    Outcome loadProfile(const Caller& c, Profile& p) override { return inner_.loadProfile(c, p); }
    Outcome saveScore(const Caller& c, const Play& p) override { return inner_.saveScore(c, p); }
    Outcome saveGuestPlay(const std::string& n, const Play& p, int64_t t) override {
        return inner_.saveGuestPlay(n, p, t);
    }
    Outcome setLevel(const Caller& c, int l) override { return inner_.setLevel(c, l); }
    Outcome setLogro(const Caller& c, int l) override { return inner_.setLogro(c, l); }
    Outcome buyGuitar(const Caller& c, int g, int64_t p) override {
        return inner_.buyGuitar(c, g, p);
    }
    Outcome saveQuizFans(const Caller& c, int64_t f) override { return inner_.saveQuizFans(c, f); }
    std::vector<RankRow> topOfLevel(int l, int n) override { return inner_.topOfLevel(l, n); }
    std::string levelReplay(int l, int r) override { return inner_.levelReplay(l, r); }
    void seed(const std::vector<SeedPlayer>& p) override { inner_.seed(p); }

  private:
    Store& inner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    int waiting_ = 0;
};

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

TEST_F(ConnectionLimit, AtTheLimitBodiesStillComingMakeRoomOldestFirst) {
    HttpConfig http;
    http.maxConnections = 4;
    auto& s = start({}, http);
    // Four addresses each drip a body, as a client holding the server's descriptors would.
    const char* sources[] = {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"};
    std::vector<std::unique_ptr<RawClient>> slow;
    for (const char* source : sources) {
        slow.push_back(bodyToCome(source, s.port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a clear oldest
    }
    slow[0]->send("lvl");
    EXPECT_EQ(healthFrom("127.0.0.2", s.port()), "HTTP/1.1 200 OK");
    EXPECT_TRUE(slow[0]->closedByServer(std::chrono::milliseconds(2000)));
    // The place given up is taken by another slow body: the server is at its limit again, and
    // the next health check takes the place of the oldest slow body left.
    slow.push_back(bodyToCome("127.0.0.15", s.port()));
    EXPECT_EQ(healthFrom("127.0.0.3", s.port()), "HTTP/1.1 200 OK");
    EXPECT_TRUE(slow[1]->closedByServer(std::chrono::milliseconds(2000)));
    // The younger ones were not disturbed: their requests still finish.
    for (size_t i = 2; i < slow.size(); ++i) {
        slow[i]->send("lvl=total");
        EXPECT_EQ(statusLine(slow[i]->receive(std::chrono::milliseconds(5000), false)),
                  "HTTP/1.1 200 OK")
            << i;
    }
}

TEST_F(ConnectionLimit, AtTheLimitWithEveryRequestInHandANewConnectionIsRefused) {
    HeldRankings held(db->store());
    HttpConfig http;
    http.maxConnections = 4;
    TestServer s(held, {}, http);
    const std::string ranking =
        "POST /loadGameDB.php HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nlvl=total";
    std::vector<std::unique_ptr<RawClient>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(std::make_unique<RawClient>("127.0.0.1", s.port()));
        busy.back()->send(ranking);
    }
    for (int i = 0; i < 200 && held.waiting() < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(held.waiting(), 4);
    EXPECT_EQ(healthFrom("127.0.0.2", s.port()), "HTTP/1.1 503 Service Unavailable");
    // Requests in hand are never cut; once answered, their connections are idle and make room.
    held.release();
    for (auto& c : busy) {
        EXPECT_EQ(statusLine(c->receive(std::chrono::milliseconds(5000), false)),
                  "HTTP/1.1 200 OK");
    }
    EXPECT_EQ(eventually200From("127.0.0.2", s.port()), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace gira::server::test
