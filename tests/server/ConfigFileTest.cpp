// gira-server's configuration file: every flag as a `key = value` line, and the command line
// over it wherever --config stands.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Harness.h"
#include "Options.h"

namespace gira::server::test {
namespace {

TEST(ConfigFile, EveryFlagHasAKey) {
    Options o;
    applyConfig(o,
                "\xef\xbb\xbf# the service's settings\r\n"
                "listen = [::1]:9090\r\n"
                "\n"
                "   # indented comment\n"
                "db = postgresql://gira@db.internal/gira#x\n"
                "threads=3\n"
                "session-ttl = 3600\n"
                "allow-legacy-clients = true\n"
                "base-path = /game\n"
                "max-connections-per-client = 500\n"
                "tls-cert = /etc/gira-server/server.crt\n"
                "tls-key = /run/credentials/gira-server.service/tls.key\n"
                "redirect-http = 0.0.0.0:80\n",
                "test.conf");
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 9090);
    EXPECT_EQ(o.db, "postgresql://gira@db.internal/gira#x");  // no comments after a value
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.sessionTtl, 3600);
    EXPECT_TRUE(o.allowLegacyClients);
    EXPECT_EQ(o.basePath, "/game");
    EXPECT_EQ(o.maxConnectionsPerClient, 500);
    EXPECT_EQ(o.tlsCert, "/etc/gira-server/server.crt");
    EXPECT_EQ(o.tlsKey, "/run/credentials/gira-server.service/tls.key");
    EXPECT_EQ(o.redirectHost, "0.0.0.0");
    EXPECT_EQ(o.redirectPort, 80);
}

TEST(ConfigFile, FalseLeavesASwitchOff) {
    Options o;
    applyConfig(o, "allow-legacy-clients = false\n", "test.conf");
    EXPECT_FALSE(o.allowLegacyClients);
}

struct BadConfig {
    const char* text;
    const char* message;  // the start of the error, after the file name
};

void PrintTo(const BadConfig& c, std::ostream* os) {
    *os << c.message;
}

class BadConfigFile : public ::testing::TestWithParam<BadConfig> {};

TEST_P(BadConfigFile, NamesTheLineAndWhatIsWrong) {
    Options o;
    try {
        applyConfig(o, GetParam().text, "gira.conf");
        FAIL() << "accepted: " << GetParam().text;
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().message, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadConfigFile,
    ::testing::Values(
        BadConfig{"# fine\nlisten 127.0.0.1:80\n", "gira.conf:2: expected 'key = value'"},
        BadConfig{"lisen = 127.0.0.1:80\n", "gira.conf:1: unknown key 'lisen'"},
        BadConfig{"--db = x.db\n", "gira.conf:1: unknown key '--db'"},
        BadConfig{"\x1b]0;x\x07 = 1\n", "gira.conf:1: unknown key '\\x1b]0;x\\x07'"},
        BadConfig{"allow-legacy-clients = yes\n",
                  "gira.conf:1: allow-legacy-clients takes true or false"},
        BadConfig{"threads = true\n", "gira.conf:1: --threads needs a number"},
        BadConfig{"threads = 0\n", "gira.conf:1: --threads must be between 1"},
        BadConfig{"db =\n", "gira.conf:1: --db needs a path or URL"},
        BadConfig{"listen = :80\n", "gira.conf:1: --listen needs HOST:PORT"},
        BadConfig{"config = other.conf\n", "gira.conf:1: a configuration file cannot"},
        BadConfig{"backup = copy.db\n", "gira.conf:1: unknown key 'backup'"},
        BadConfig{"help = true\n", "gira.conf:1: unknown key 'help'"}));

std::vector<const char*> argvOf(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"gira-server"};
    for (const auto& a : args) argv.push_back(a.c_str());
    return argv;
}

Options parse(const std::vector<std::string>& args) {
    auto argv = argvOf(args);
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(ConfigFile, TheCommandLineWinsWhereverConfigStands) {
    const std::string file = freshDir() + "/gira-server.conf";
    std::ofstream(file) << "listen = 0.0.0.0:8080\ndb = /var/lib/gira-server/gira-server.db\n"
                           "threads = 2\n";
    const Options before = parse({"--listen", "127.0.0.1:0", "--config", file});
    EXPECT_EQ(before.host, "127.0.0.1");
    EXPECT_EQ(before.port, 0);
    EXPECT_EQ(before.db, "/var/lib/gira-server/gira-server.db");
    const Options after = parse({"--config", file, "--db", "mine.db"});
    EXPECT_EQ(after.host, "0.0.0.0");
    EXPECT_EQ(after.db, "mine.db");
    EXPECT_EQ(after.threads, 2);
    // The backup command reads the database from the same file.
    const Options backup = parse({"backup", "copy.db", "--config", file});
    EXPECT_EQ(backup.backupTo, "copy.db");
    EXPECT_EQ(backup.db, "/var/lib/gira-server/gira-server.db");
}

TEST(ConfigFile, TheCertificateAndKeyPairAcrossFileAndCommandLine) {
    const std::string dir = freshDir();
    std::ofstream(dir + "/cert.conf") << "tls-cert = server.crt\n";
    EXPECT_EQ(parse({"--config", dir + "/cert.conf", "--tls-key", "server.key"}).tlsKey,
              "server.key");
    EXPECT_THROW(parse({"--config", dir + "/cert.conf"}), std::invalid_argument);
}

TEST(ConfigFile, AFileThatCannotBeReadStopsTheStart) {
    const std::string dir = freshDir();
    for (const std::string& file : {dir + "/missing.conf", dir}) {
        EXPECT_THROW(parse({"--config", file}), std::invalid_argument) << file;
    }
    EXPECT_THROW(parse({"--config"}), std::invalid_argument);
    std::ofstream(dir + "/a.conf") << "threads = 2\n";
    EXPECT_THROW(parse({"--config", dir + "/a.conf", "--config", dir + "/a.conf"}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace gira::server::test
