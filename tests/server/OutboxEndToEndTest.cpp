// The outbox against the real server: an account plays while the server is away (and while an
// answer is lost on the way back), the game closes, the server returns, the next run logs in,
// and the server holds every write exactly once, in the order it was made; a game killed at any
// file write of the outbox's life loses no write it had made and sends none twice.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/Scheduler.h"
#include "levels/LevelInfo.h"
#include "net/GameServerClient.h"
#include "net/ServerReplies.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/headless/MemoryRecord.h"
#include "platform/sqlite/SqliteRecord.h"
#include "profile/PlayerProfile.h"
#include "support/KillBeforeWrite.h"
#include "support/RecordFiles.h"

namespace gira::server::test {
namespace {

namespace fs = std::filesystem;

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
int deadPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The game's network as the tests switch it: requests to "http://game.test/" go to the server's
// current port, or to a port that refuses them while `down`; with `loseAnswers`, a request
// reaches the server but its answer never comes back (a time-out, as the game sees it).
class Cable final : public HttpClient {
  public:
    explicit Cable(HttpClient& inner) : inner_(inner) {}
    void post(const std::string& url, const std::string& body, Completion done) override {
        const std::string path = url.substr(url.rfind('/') + 1);
        const int port = down ? dead_ : serverPort;
        const std::string to = "http://127.0.0.1:" + std::to_string(port) + "/" + path;
        if (loseAnswers) {
            inner_.post(to, body, [done = std::move(done)](const HttpResult&) {
                HttpResult lost;
                lost.error = "timed out";
                done(lost);
            });
            return;
        }
        inner_.post(to, body, [this, done = std::move(done)](const HttpResult& r) {
            if (auto v = form::decode(r.body); v.count("session")) lastSession = v.at("session");
            done(r);
        });
    }
    void poll() override { inner_.poll(); }
    std::size_t inFlight() const override { return inner_.inFlight(); }

    int serverPort = 0;
    bool down = false;
    bool loseAnswers = false;
    std::string lastSession;  // the token of the last login that brought one

  private:
    HttpClient& inner_;
    int dead_ = deadPort();
};

// One run of the game's client: a record on a file, the scheduler, and the replies.
struct GameRun {
    GameRun(HttpClient& http, const std::string& recordPath, MemoryDebugLog& log)
        : record(recordPath, log),
          client(
              http, "http://game.test/", [this] { return profile.modo; }, &scheduler, &log),
          replies(profile, log, {}) {
        client.keepWritesIn(record);
        client.setStoredReplyHandler([this](std::string_view path, const form::Values& v) {
            replies.dataOnStoredWrite(path, v);
        });
        replies.hooks().onLoginAccepted = [this](const std::string& name) {
            profile.putUser(name);
            profile.setModo(PlayerProfile::kAccount);
            client.loadUserData(name, [this](const form::Values& v) { replies.dataOnLoader(v); });
        };
        replies.hooks().onProfileLoaded = [this] { ++loaded; };
    }
    // Runs the exchanges and their events until nothing is in flight or due now.
    void settle(CurlHttpClient& curl) {
        for (int i = 0; i < 4000; ++i) {
            curl.wait(5);
            scheduler.runUntil(scheduler.now());
            if (curl.inFlight() == 0 &&
                (scheduler.empty() || scheduler.nextTime() > scheduler.now())) {
                return;
            }
        }
        ADD_FAILURE() << "the exchanges never ended";
    }
    void login(CurlHttpClient& curl, const std::string& name) {
        client.validateUser(name, "pw-" + name, [this, name](const form::Values& v) {
            replies.completeHandler(name, v);
        });
        settle(curl);
    }
    void retryAfter(CurlHttpClient& curl, int seconds) {
        scheduler.runUntil(scheduler.now() + seconds * kMicrosPerSecond);
        settle(curl);
    }

    SqliteRecord record;
    Scheduler scheduler;
    MemoryRecord unused;
    GuestStore store{unused};
    PlayerProfile profile{store};
    GameServerClient client;
    ServerReplies replies;
    int loaded = 0;
};

// Everything of the file (and its write-ahead log) as bytes.
std::string fileBytes(const std::string& path) {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(path + suffix, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

class OutboxEndToEnd : public StoreTest {};

TEST_P(OutboxEndToEnd, AnOfflinePlayReachesTheServerOnceInOrderAfterTheNextLogin) {
    const int kFee2 = levelByKey("lvl1_2")->fee;
    start();
    newPlayer(*server, "ana");
    CurlHttpClient curl;
    Cable cable(curl);
    cable.serverPort = server->port();
    const std::string path = (testing::freshRecordDir("outbox-e2e") / "record.db").string();
    MemoryDebugLog log;
    {
        GameRun run(cable, path, log);
        run.login(curl, "ana");
        ASSERT_EQ(run.loaded, 1);
        // The first level: its score report reaches the server, but the answer is lost.
        run.client.uploadLogros("ana", 1, nullptr);
        run.client.uploadLevel("ana", "lvl1_1", nullptr);
        run.settle(curl);
        cable.loseAnswers = true;
        run.client.uploadScore("ana", 560, 197, 100, 0, "lvl1_1", nullptr);
        run.settle(curl);
        cable.loseAnswers = false;
        EXPECT_TRUE(run.client.keepsWritesOf("ana"));
        // The server goes away; the next level and a quiz are played meanwhile.
        server.reset();
        cable.down = true;
        run.client.uploadLevel("ana", "lvl1_2", nullptr);
        run.client.uploadScore("ana", 30, 20, kFee2, 0, "lvl1_2", nullptr);
        run.client.uploadQuiz("ana", 227, nullptr);
        run.settle(curl);
        run.retryAfter(curl, 5);
        EXPECT_TRUE(log.contains("server: retrying the outbox"));
        EXPECT_TRUE(
            log.contains("server: saveScoreV2.php failed: timed out; kept in the outbox "
                         "to send again"));
        EXPECT_EQ(run.client.outbox().size(), 4u);
    }  // the game closes

    start();
    cable.down = false;
    cable.serverPort = server->port();
    GameRun next(cable, path, log);
    ASSERT_EQ(next.client.outbox().size(), 4u);
    next.login(curl, "ana");
    ASSERT_EQ(next.loaded, 1);
    EXPECT_TRUE(next.client.outbox().empty());
    // Each write once (the lost answer's report is not counted twice), the quiz's fan total after
    // both reports, and the profile load after all of them.
    EXPECT_EQ(next.profile.score_total, 590);
    EXPECT_EQ(next.profile.fans, 227);
    EXPECT_EQ(next.profile.cash, 100 + kFee2);
    EXPECT_EQ(next.profile.levels[0], Value("1"));
    EXPECT_EQ(next.profile.levels[1], Value("1"));
    EXPECT_EQ(next.profile.logros[0], Value("1"));
    EXPECT_TRUE(log.contains("writing score ok"));
    EXPECT_TRUE(log.contains("writing quiz ok"));
    EXPECT_FALSE(log.contains("no score"));
    // The session never reached the file.
    ASSERT_FALSE(cable.lastSession.empty());
    EXPECT_EQ(fileBytes(path).find(cable.lastSession), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, OutboxEndToEnd, GIRA_ALL_STORES);

// --- Killed at any moment ---------------------------------------------------------------------

// The writes of a run, each adding to the score so that a write applied twice shows.
void playWrites(GameRun& run, CurlHttpClient& curl, Cable& cable, int pipeFd) {
    run.login(curl, "kai");
    for (int k = 1; k <= 4; ++k) {
        cable.down = k == 3;  // one write made while the server is away
        run.client.uploadScore("kai", k, 0, levelByKey("lvl1_1")->fee, 0, "lvl1_1", nullptr);
        const char b = static_cast<char>(k);
        if (::write(pipeFd, &b, 1) != 1) ::_exit(3);  // made: stored before it went out
        run.settle(curl);
    }
    cable.down = false;
    run.retryAfter(curl, 5);
}

TEST(OutboxKill, AGameKilledAtAnyWriteLosesNoWriteItMadeAndSendsNoneTwice) {
    auto db = TestStore::open("sqlite");
    auto server = std::make_unique<TestServer>(db->store());
    const fs::path dir = testing::freshRecordDir("outbox-kill");
    const std::string path = (dir / "record.db").string();
    int expected = 0;  // what the accounts' scores must be after each run
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 400) << "the run never finished";
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);
        const std::string name = "kai";
        // A fresh account per kill point: the same name on a fresh store.
        server.reset();
        db = TestStore::open("sqlite");
        server = std::make_unique<TestServer>(db->store());
        newPlayer(*server, name);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            CurlHttpClient curl;
            Cable cable(curl);
            cable.serverPort = server->port();
            MemoryDebugLog log;
            testing::killBeforeWrite(n);
            {
                GameRun run(cable, path, log);
                playWrites(run, curl, cable, pipeFds[1]);
            }
            ::_exit(::testing::Test::HasFailure() ? 2 : 0);
        }
        ::close(pipeFds[1]);
        int made = 0;
        char b = 0;
        while (::read(pipeFds[0], &b, 1) == 1) made = b;
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "write " << n << ": status " << status;

        // The next start, the server up: after the login the server holds each made write once.
        CurlHttpClient curl;
        Cable cable(curl);
        cable.serverPort = server->port();
        MemoryDebugLog log;
        {
            GameRun next(cable, path, log);
            next.login(curl, name);
            ASSERT_EQ(next.loaded, 1) << "write " << n;
            expected = made * (made + 1) / 2;
            EXPECT_EQ(next.profile.score_total, expected)
                << "killed before write " << n << " with " << made << " writes made";
            EXPECT_TRUE(next.client.outbox().empty()) << "write " << n;
        }
        ASSERT_FALSE(cable.lastSession.empty());
        EXPECT_EQ(fileBytes(path).find(cable.lastSession), std::string::npos);
        if (!killed) break;
    }
    EXPECT_EQ(expected, 10);  // the run that was not killed made all four
}

}  // namespace
}  // namespace gira::server::test
