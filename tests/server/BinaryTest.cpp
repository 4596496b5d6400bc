// The real gira-server binary: its start-up contract, secrets kept out of its log and its
// database file, graceful stop on SIGTERM, and the backup command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Harness.h"
#include "store/SqliteStore.h"

extern char** environ;

namespace gira::server::test {
namespace {

TEST(Binary, KeepsSecretsOutOfItsLogAndDatabaseAndStopsOnSigterm) {
    std::string dir = freshDir();
    std::string db = dir + "/gira.db";
    Child server({"--listen", "127.0.0.1:0", "--db", db}, dir + "/server.log");
    ASSERT_GT(server.pid, 0);
    std::string line = server.readLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    const uint16_t port = listeningPort(line);

    const std::string pass = "Zebra-Quartz-77";
    auto post = [&](const std::string& file, const form::Fields& f) {
        return request(port, "/" + file, form::encode(f));
    };
    ASSERT_EQ(post("registerUser_email3.php",
                   {{"username", "secretive"}, {"pass", pass}, {"email", "s@example.com"}})
                  .vars["writing"],
              "Ok");
    EXPECT_NE(post("validateUserDBmd5.php", {{"username", "secretive"}, {"pass", "Wrong-" + pass}})
                  .vars["resultado"],
              "OK");
    auto ok = post("validateUserDBmd5.php", {{"username", "secretive"}, {"pass", pass}});
    ASSERT_EQ(ok.vars["resultado"], "OK");
    std::string session = ok.vars["session"];
    EXPECT_EQ(post("saveLevelsV2.php",
                   {{"username", "secretive"}, {"session", session}, {"lvl", "lvl1_1"}})
                  .vars["writing"],
              "Ok");
    EXPECT_EQ(
        post("getUserData.php", {{"username", "secretive"}, {"session", session}}).vars["lvl1_1"],
        "1");
    // A query string that carries secrets is not logged either.
    request(port, "/getUserData.php?pass=" + pass + "&session=" + session, "");

    ASSERT_EQ(kill(server.pid, SIGTERM), 0);
    EXPECT_EQ(server.wait(std::chrono::seconds(15)), 0);

    std::string log = fileText(dir + "/server.log");
    EXPECT_NE(log.find("getUserData.php 200 ok"), std::string::npos) << log;
    EXPECT_EQ(log.find(pass), std::string::npos);
    EXPECT_EQ(log.find(session), std::string::npos);
    EXPECT_EQ(log.find("$argon2"), std::string::npos);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string bytes = fileText(db + suffix);
        EXPECT_EQ(bytes.find(pass), std::string::npos) << suffix;
        EXPECT_EQ(bytes.find(session), std::string::npos) << suffix;
    }
    EXPECT_NE(fileText(db).find("$argon2id$"), std::string::npos);

    // The backup command copies the database; the copy serves as a store.
    Child backup({"backup", dir + "/copy.db", "--db", db}, dir + "/backup.log");
    EXPECT_EQ(backup.wait(std::chrono::seconds(15)), 0);
    auto copy = openSqliteStore(dir + "/copy.db");
    EXPECT_TRUE(copy->credentials("secretive").has_value());
}

TEST(Binary, ServesTheWebGameBesideTheRequests) {
    std::string dir = freshDir();
    std::filesystem::create_directories(dir + "/site");
    std::ofstream(dir + "/site/index.html") << "<!doctype html><title>Gira</title>";
    std::ofstream(dir + "/site/gira.wasm") << std::string(3000, 'w');
    Child server({"--listen", "127.0.0.1:0", "--db", dir + "/gira.db", "--web", dir + "/site"},
                 dir + "/server.log");
    ASSERT_GT(server.pid, 0);
    std::string line = server.readLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    const uint16_t port = listeningPort(line);

    const std::string page =
        rawExchange(port, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << page;
    EXPECT_NE(page.find("Cache-Control: no-cache"), std::string::npos) << page;
    EXPECT_NE(page.find("<title>Gira</title>"), std::string::npos) << page;
    const std::string wasm = rawExchange(port,
                                         "GET /gira.wasm HTTP/1.1\r\nHost: x\r\nAccept-Encoding: "
                                         "gzip\r\nConnection: close\r\n\r\n");
    EXPECT_NE(wasm.find("Content-Type: application/wasm"), std::string::npos) << wasm;
    EXPECT_NE(wasm.find("Content-Encoding: gzip"), std::string::npos) << wasm;
    EXPECT_NE(wasm.find("ETag: \""), std::string::npos) << wasm;
    EXPECT_EQ(request(port, "/../gira.db", "", "GET").status, 404);
    EXPECT_EQ(request(port, "/index.html", "", "POST").status, 404);  // files are only read
    // The game's requests are answered on the same origin.
    EXPECT_EQ(
        request(port, "/registerUser_email3.php",
                form::encode(
                    {{"username", "webby"}, {"pass", "Long-Pass-1"}, {"email", "w@example.com"}}))
            .vars["writing"],
        "Ok");
}

// The soft and hard "Max open files" of a running process, as /proc shows them.
std::pair<std::string, std::string> openFileLimits(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Max open files", 0) != 0) continue;
        std::istringstream fields(line.substr(std::string("Max open files").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return {soft, hard};
    }
    return {};
}

TEST(Binary, RaisesItsDescriptorLimitAndCapsConnectionsPerClient) {
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    if (mine.rlim_max != RLIM_INFINITY && mine.rlim_max <= 256) {
        GTEST_SKIP() << "the hard limit leaves nothing to raise";
    }
    // The server starts under a low soft limit, as a login shell's 1024 would be.
    rlimit low = mine;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::string dir = freshDir();
    Child server(
        {"--listen", "127.0.0.1:0", "--db", dir + "/x.db", "--max-connections-per-client", "2"},
        dir + "/server.log");
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
    std::string line = server.readLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    const uint16_t port = listeningPort(line);

    auto [soft, hard] = openFileLimits(server.pid);
    EXPECT_EQ(soft, hard);
    EXPECT_NE(soft, "256");

    RawClient first("127.0.0.1", port), second("127.0.0.1", port);
    RawClient third("127.0.0.1", port);
    third.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string refused = third.receive();
    EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(request(port, "/healthz", "", "GET").status, 503);  // the same address
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.wait(std::chrono::seconds(20)), 0);
}

TEST(Binary, CommandLineErrorsAndHelp) {
    std::string dir = freshDir();
    Child help({"--help"}, dir + "/help.log");
    EXPECT_NE(help.readLine().find("usage: gira-server"), std::string::npos);
    EXPECT_EQ(help.wait(std::chrono::seconds(10)), 0);
    Child bad({"--threads", "many"}, dir + "/bad.log");
    EXPECT_EQ(bad.wait(std::chrono::seconds(10)), 2);
    Child busy({"--listen", "999.1.1.1:0", "--db", dir + "/x.db"}, dir + "/busy.log");
    EXPECT_EQ(busy.wait(std::chrono::seconds(10)), 1);
}

}  // namespace
}  // namespace gira::server::test
