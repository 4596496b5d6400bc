// The real gira-server binary with HTTPS: certificates renewed under it on SIGHUP, and the
// start refused for certificates and keys it cannot use.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Harness.h"
#include "TlsHarness.h"

namespace gira::server::test {
namespace {

namespace fs = std::filesystem;

// Runs the server executable as a child process and judges it from outside, by its output, log,
// exit status and the certificates it presents. One test renews the certificate files under a
// running server and signals it, while a connection opened earlier stays in use; the other starts
// it with unusable TLS arguments and expects it to exit. Both make their certificates in a fresh
// directory that also holds the database and the log. The port is known only from the first output
// line, so that line is read before connecting.
void copyOver(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Waits until `done` holds; false when it has not within 30 s.
template <class Done>
bool eventually(Done done) {
    // The steady clock keeps the deadline unaffected by changes to the system time. It is checked
    // only between calls, so a slow `done` can run past the 30 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(HttpsBinary, SighupRenewsTheCertificateWithoutDroppingConnections) {
    TestPki pki(freshDir());
    pki.ca("ca");
    pki.server("first", "ca", "IP:127.0.0.1");
    pki.server("second", "ca", "IP:127.0.0.1");
    const std::string dir = pki.dir();
    // The server is given these two fixed paths. A signal carries no arguments, so a renewal has
    // to replace the contents under the same names.
    copyOver(pki.crt("first"), dir + "/live.crt");
    copyOver(pki.key("first"), dir + "/live.key");
    // Port 0 lets the system choose a free port, which the server then reports in its first line.
    Child server({"--listen", "127.0.0.1:0", "--db", dir + "/gira.db", "--tls-cert",
                  dir + "/live.crt", "--tls-key", dir + "/live.key"},
                 dir + "/server.log");
    const std::string line = server.readLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u)
        << line << fileText(dir + "/server.log");
    const uint16_t port = listeningPort(line);
    // Each call makes a new handshake, so it sees what newcomers are served. A failed connection
    // returns its error text, which matches no fingerprint, so eventually() simply tries again.
    auto served = [&] {
        TlsClient probe(port, pki.crt("ca"));
        return probe.connected() ? probe.peerFingerprint() : probe.error();
    };

    TlsClient kept(port, pki.crt("ca"));
    ASSERT_TRUE(kept.connected()) << kept.error();
    ASSERT_EQ(kept.get("/healthz").status, 200);
    EXPECT_EQ(kept.peerFingerprint(), certFingerprint(pki.crt("first")));

    // Both files are replaced before the signal; a reload between the two copies would find a
    // certificate and key that do not match.
    copyOver(pki.crt("second"), dir + "/live.crt");
    copyOver(pki.key("second"), dir + "/live.key");
    ASSERT_EQ(kill(server.pid, SIGHUP), 0);
    const std::string second = certFingerprint(pki.crt("second"));
    // kill() returns before the server has acted on the signal, so the new certificate is waited
    // for and not expected at once.
    EXPECT_TRUE(eventually([&] { return served() == second; })) << served();
    EXPECT_EQ(kept.get("/healthz").status, 200);  // the connection from before goes on

    // A broken renewal is logged and changes nothing.
    std::ofstream(dir + "/live.crt") << "not a certificate\n";
    ASSERT_EQ(kill(server.pid, SIGHUP), 0);
    // The log line shows that the reload was tried and failed. Without waiting for it, the check
    // that the second certificate is still served could pass before the server had even looked at
    // the broken file.
    EXPECT_TRUE(eventually([&] {
        return fileText(dir + "/server.log").find("TLS reload failed") != std::string::npos;
    })) << fileText(dir + "/server.log");
    EXPECT_EQ(served(), second);

    // The kept client is still in scope here, and the server must nevertheless finish with status
    // 0 within 15 s.
    ASSERT_EQ(kill(server.pid, SIGTERM), 0);
    EXPECT_EQ(server.wait(std::chrono::seconds(15)), 0);
}

struct StartCase {
    const char* name;
    std::vector<std::string> args;  // "@NAME" is the file NAME in the test's directory
    // In the cases below, 1 is for files that cannot be used and 2 for options that do not fit
    // together.
    int status;
    const char* message;  // part of what the server says on stderr
};

class HttpsStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(HttpsStart, RefusesWhatItCannotServe) {
    const StartCase& c = GetParam();
    TestPki pki(freshDir());
    pki.ca("ca");
    pki.server("good", "ca", "IP:127.0.0.1");
    pki.server("other", "ca", "IP:127.0.0.1");
    const std::string dir = pki.dir();
    // The file exists and has a PEM opening line but no valid content, so reading it works and
    // parsing has to fail.
    std::ofstream(dir + "/garbage.pem") << "-----BEGIN CERTIFICATE-----\nnonsense\n";
    // The good key again, now encrypted under a passphrase that the server is not given.
    const std::string locked =
        "pkey -in " + pki.key("good") + " -aes256 -passout pass:secret -out " + dir + "/locked.key";
    // Needs the openssl tool. The assertion stops the test here if it fails, so that a missing
    // locked.key is not taken for an encrypted one.
    ASSERT_EQ(std::system(("openssl " + locked + " 2>/dev/null").c_str()), 0);

    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", dir + "/gira.db"};
    // The cases are built before any test directory exists, so they can only hold placeholders:
    // "@good.crt" becomes dir + "/good.crt", while "--tls-cert" passes unchanged.
    for (const auto& a : c.args) args.push_back(a.starts_with('@') ? dir + "/" + a.substr(1) : a);
    Child server(args, dir + "/server.log");
    // The log is read only after the process has ended, when its message has been written.
    EXPECT_EQ(server.wait(std::chrono::seconds(20)), c.status);
    const std::string log = fileText(dir + "/server.log");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(server.readLine(), "");  // it never listened
}

// The arguments naming a certificate and a key, as files of the test's directory.
std::vector<std::string> tls(const std::string& cert, const std::string& key) {
    return {"--tls-cert", "@" + cert, "--tls-key", "@" + key};
}

// In KeyOfAnotherCertificate both files are valid by themselves and only the pair is wrong. The
// lambda puts each case's name into the test's name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpsStart,
    ::testing::Values(StartCase{"MissingCertificate", tls("none.crt", "good.key"), 1,
                                "cannot read TLS certificate"},
                      StartCase{"MissingKey", tls("good.crt", "none.key"), 1,
                                "cannot read TLS key"},
                      StartCase{"NotACertificate", tls("garbage.pem", "good.key"), 1,
                                "holds no usable PEM certificate"},
                      StartCase{"CertificateGivenAsKey", tls("good.crt", "good.crt"), 1,
                                "holds no unencrypted PEM private key"},
                      StartCase{"EncryptedKey", tls("good.crt", "locked.key"), 1,
                                "holds no unencrypted PEM private key"},
                      StartCase{"KeyOfAnotherCertificate", tls("good.crt", "other.key"), 1,
                                "does not match the certificate"},
                      StartCase{"CertificateAlone", {"--tls-cert", "@good.crt"}, 2, "go together"},
                      StartCase{"KeyAlone", {"--tls-key", "@good.key"}, 2, "go together"},
                      StartCase{"RedirectWithoutHttps",
                                {"--redirect-http", "127.0.0.1:0"},
                                2,
                                "--redirect-http needs --tls-cert"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira::server::test
