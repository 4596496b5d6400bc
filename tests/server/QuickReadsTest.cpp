// Reads on a store whose reads never wait (SQLite) are answered on the I/O threads: they still
// answer while every store thread is held by a write; and a stop ends idle connections on every
// I/O thread at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Harness.h"

namespace gira::server::test {
namespace {

// The SQLite store with score reports held at the door until released.
class HeldWrites final : public Store {
  public:
    explicit HeldWrites(Store& inner) : inner(inner) {}
    void release() {
        std::lock_guard lock(mutex);
        if (!released) {
            released = true;
            open.set_value();
        }
    }
    std::shared_future<void> entered() const { return enteredFuture; }

    Outcome saveScore(const Caller& caller, const Play& play) override {
        {
            std::lock_guard lock(mutex);
            if (!enteredOnce) {
                enteredOnce = true;
                enteredPromise.set_value();
            }
        }
        gate.wait();
        return inner.saveScore(caller, play);
    }
    Outcome createAccount(const NewAccount& a) override { return inner.createAccount(a); }
    std::optional<Credentials> credentials(const std::string& k) override {
        return inner.credentials(k);
    }
    void addSession(int64_t id, const std::string& t, int64_t e, int64_t n) override {
        inner.addSession(id, t, e, n);
    }
    Outcome loadProfile(const Caller& c, Profile& out) override {
        return inner.loadProfile(c, out);
    }
    Outcome saveGuestPlay(const std::string& n, const Play& p, int64_t now) override {
        return inner.saveGuestPlay(n, p, now);
    }
    Outcome setLevel(const Caller& c, int l) override { return inner.setLevel(c, l); }
    Outcome setLogro(const Caller& c, int l) override { return inner.setLogro(c, l); }
    Outcome buyGuitar(const Caller& c, int g, int64_t p) override {
        return inner.buyGuitar(c, g, p);
    }
    Outcome saveQuizFans(const Caller& c, int64_t f) override { return inner.saveQuizFans(c, f); }
    std::vector<RankRow> topOfLevel(int l, int n) override { return inner.topOfLevel(l, n); }
    std::vector<RankRow> topTotal(int n) override { return inner.topTotal(n); }
    std::string levelReplay(int l, int r) override { return inner.levelReplay(l, r); }
    void seed(const std::vector<SeedPlayer>& p) override { inner.seed(p); }
    bool quickReads() const override { return inner.quickReads(); }

  private:
    Store& inner;
    std::mutex mutex;
    bool released = false;
    bool enteredOnce = false;
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::promise<void> enteredPromise;
    std::shared_future<void> enteredFuture = enteredPromise.get_future().share();
};

TEST(QuickReads, AnswerWhileEveryStoreThreadIsHeldByAWrite) {
    auto db = TestStore::open("sqlite");
    HeldWrites store(db->store());
    HttpConfig http;
    http.workThreads = 1;
    http.ioThreads = 2;
    TestServer server(store, {}, http);
    Player ana = newPlayer(server, "ana");

    auto held = std::async(std::launch::async, [&] {
        return ana.send(
            "saveScoreV2.php",
            {{"score", "10"}, {"fans", "1"}, {"cash", "100"}, {"modo", "0"}, {"lvl", "lvl1_1"}});
    });
    ASSERT_EQ(store.entered().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    struct Case {
        const char* file;
        form::Fields fields;
        bool asAna;
        int status;
        const char* body;  // what the reply starts with
    };
    const Case cases[] = {
        {"loadGameDB.php", {{"lvl", "total"}}, false, 200, "username0=ana&score0=0"},
        {"getUserData.php", {}, true, 200, "score=0&fans=0&cash="},
        {"getUserData.php",
         {{"username", "ana"}, {"session", "forged"}},
         false,
         401,
         "writing=Error"},
        {"getReplay.php", {{"lvl", "lvl1_1"}, {"rank", "0"}}, false, 200, ""},
    };
    for (const Case& c : cases) {
        Response r = c.asAna ? ana.send(c.file, c.fields) : server.post(c.file, c.fields);
        EXPECT_EQ(r.status, c.status) << c.file << " " << r.body;
        EXPECT_EQ(r.body.substr(0, std::string(c.body).size()), c.body) << c.file;
    }
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the write was not held";

    store.release();
    EXPECT_EQ(held.get().var("writing"), "Ok");
}

TEST(QuickReads, AStopEndsIdleConnectionsOnEveryIoThread) {
    auto db = TestStore::open("sqlite");
    HttpConfig http;
    http.ioThreads = 4;
    http.idleTimeout = std::chrono::seconds(120);
    http.drainTimeout = std::chrono::seconds(120);
    auto server = std::make_unique<TestServer>(db->store(), ApiConfig{}, http);
    // Connections go to the I/O threads in turn: six kept-alive ones reach all four.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 6; ++i) {
        auto& c = clients.emplace_back(std::make_unique<RawClient>("127.0.0.1", server->port()));
        c->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_NE(c->receive(std::chrono::milliseconds(5000), false).find("200 OK"),
                  std::string::npos);
    }
    auto begun = std::chrono::steady_clock::now();
    server.reset();  // stops and waits for run() to return
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(60))
        << "the stop waited for the drain time instead of closing idle connections";
    for (auto& c : clients) EXPECT_TRUE(c->closedByServer(std::chrono::milliseconds(5000)));
}

}  // namespace
}  // namespace gira::server::test
