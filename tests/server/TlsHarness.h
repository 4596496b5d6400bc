// HTTPS pieces for the server tests: certificates made with the openssl tool at run time, and
// a small blocking TLS client that verifies the server and reports which certificate it got.
#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

#include "Harness.h"

namespace gira::server::test {

// Keys and certificates in a directory of the test's own: NAME.crt and NAME.key.
class TestPki {
  public:
    explicit TestPki(std::string dir) : dir_(std::move(dir)) {}
    // A self-signed certificate authority.
    void ca(const std::string& name);
    // A server certificate signed by the CA `caName`; `altNames` as openssl writes them
    // ("IP:127.0.0.1,DNS:localhost"); an EC P-256 key, or with `rsa` an RSA 2048 one.
    void server(const std::string& name, const std::string& caName, const std::string& altNames,
                bool rsa = false);
    std::string crt(const std::string& name) const { return dir_ + "/" + name + ".crt"; }
    std::string key(const std::string& name) const { return dir_ + "/" + name + ".key"; }
    const std::string& dir() const { return dir_; }

  private:
    void openssl(const std::string& args) const;
    std::string dir_;
};

// SHA-256 of a PEM certificate file's first certificate, in hex.
std::string certFingerprint(const std::string& pemFile);

// One TLS connection to 127.0.0.1:`port`, checked against the CAs in `caFile` and the name
// `host` (a DNS name or an IP address). Every wait is bounded (5 s).
class TlsClient {
  public:
    // `version` (TLS1_VERSION ... TLS1_3_VERSION) pins the protocol version; 0 lets it be
    // negotiated. `ciphers` (OpenSSL's names) limits the TLS 1.2 suites offered.
    TlsClient(uint16_t port, const std::string& caFile, const std::string& host = "127.0.0.1",
              int version = 0, const std::string& ciphers = "");
    ~TlsClient();
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    bool connected() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::string peerFingerprint() const;
    std::string cipher()
        const;  // the suite agreed, in OpenSSL's name  // of the certificate the server presented
    // One GET on this (kept-alive) connection; status 0 when no whole reply came.
    Response get(const std::string& target);
    // Asks for a new handshake on this connection (TLS 1.2); true if the server went along.
    bool renegotiate();

  private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string error_;
};

}  // namespace gira::server::test
