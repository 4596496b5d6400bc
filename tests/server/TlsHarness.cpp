#include "TlsHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace gira::server::test {

void TestPki::openssl(const std::string& args) const {
    const std::string command = "openssl " + args + " >>" + dir_ + "/openssl.log 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl failed (see " + dir_ + "/openssl.log): " + command);
    }
}

void TestPki::ca(const std::string& name) {
    openssl(
        "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj "
        "/CN=" +
        name + " -keyout " + key(name) + " -out " + crt(name));
}

void TestPki::server(const std::string& name, const std::string& caName,
                     const std::string& altNames, bool rsa) {
    const std::string csr = dir_ + "/" + name + ".csr";
    const std::string ext = dir_ + "/" + name + ".ext";
    std::ofstream(ext) << "subjectAltName=" << altNames
                       << "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                          "extendedKeyUsage=serverAuth\n";
    const std::string newKey =
        rsa ? "-newkey rsa:2048" : "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1";
    openssl("req " + newKey + " -nodes -subj /CN=" + name + " -keyout " + key(name) + " -out " +
            csr);
    openssl("x509 -req -in " + csr + " -CA " + crt(caName) + " -CAkey " + key(caName) +
            " -CAcreateserial -days 30 -extfile " + ext + " -out " + crt(name));
}

namespace {

std::string hexDigest(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(cert, EVP_sha256(), md, &n);
    std::string out;
    char byte[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", md[i]);
        out += byte;
    }
    return out;
}

}  // namespace

std::string certFingerprint(const std::string& pemFile) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(pemFile.c_str(), "rb"),
                                                      &std::fclose);
    if (!f) throw std::runtime_error("cannot read " + pemFile);
    X509* cert = PEM_read_X509(f.get(), nullptr, nullptr, nullptr);
    if (cert == nullptr) throw std::runtime_error("no certificate in " + pemFile);
    std::string out = hexDigest(cert);
    X509_free(cert);
    return out;
}

TlsClient::TlsClient(uint16_t port, const std::string& caFile, const std::string& host, int version,
                     const std::string& ciphers) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ciphers.empty() && SSL_CTX_set_cipher_list(ctx_, ciphers.c_str()) != 1) {
        error_ = "the client knows none of " + ciphers;
        return;
    }
    if (version != 0) {
        // The system's configuration may forbid old versions to clients too: this client
        // offers what it is told to, so that the server's own refusal is what is tested.
        SSL_CTX_set_security_level(ctx_, 0);
        SSL_CTX_set_min_proto_version(ctx_, version);
        SSL_CTX_set_max_proto_version(ctx_, version);
    }
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1) {
        error_ = "cannot load " + caFile;
        return;
    }
    fd_ = connectLoopback(port, std::chrono::seconds(5));
    if (fd_ < 0) {
        error_ = "connect failed";
        return;
    }
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    in_addr ip{};
    if (inet_pton(AF_INET, host.c_str(), &ip) == 1) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        SSL_set_tlsext_host_name(ssl_, host.c_str());
    }
    if (SSL_connect(ssl_) != 1) {
        const long verify = SSL_get_verify_result(ssl_);
        error_ = verify != X509_V_OK ? X509_verify_cert_error_string(verify) : "handshake failed";
        ERR_clear_error();
    }
}

TlsClient::~TlsClient() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
}

std::string TlsClient::cipher() const {
    return ssl_ == nullptr ? "" : SSL_CIPHER_get_name(SSL_get_current_cipher(ssl_));
}

std::string TlsClient::peerFingerprint() const {
    if (ssl_ == nullptr) return "";
    X509* cert = SSL_get1_peer_certificate(ssl_);
    if (cert == nullptr) return "";
    std::string out = hexDigest(cert);
    X509_free(cert);
    return out;
}

bool TlsClient::renegotiate() {
    if (!connected()) return false;
    if (SSL_renegotiate(ssl_) != 1) return false;
    // The new handshake completes inside the next exchange, or the server refuses it.
    const bool ok = SSL_do_handshake(ssl_) == 1 && get("/healthz").status == 200;
    ERR_clear_error();
    return ok;
}

Response TlsClient::get(const std::string& target) {
    Response out;
    if (!connected()) return out;
    const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (SSL_write(ssl_, req.data(), static_cast<int>(req.size())) <= 0) return out;
    std::string got;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = got.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const auto at = got.find("Content-Length: ");
                length = at < headerEnd ? std::stoul(got.substr(at + 16)) : 0;
            }
        }
        if (headerEnd != std::string::npos && got.size() >= headerEnd + 4 + length) break;
        const int n = SSL_read(ssl_, buf, sizeof buf);
        if (n <= 0) return out;
        got.append(buf, static_cast<size_t>(n));
    }
    out.status = std::stoi(got.substr(got.find(' ') + 1, 3));
    out.body = got.substr(headerEnd + 4, length);
    return out;
}

}  // namespace gira::server::test
