#include "http/TlsContext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace gira::server {

namespace ssl = boost::asio::ssl;

namespace {

// The reason of OpenSSL's latest error, cleared afterwards.
std::string sslReason() {
    unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return "no reason given";
    const char* reason = ERR_reason_error_string(code);
    return reason != nullptr ? reason : "error " + std::to_string(code);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openPem(const std::string& what, const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        throw std::runtime_error("cannot read TLS " + what + " " + path + ": " +
                                 std::strerror(errno));
    }
    return f;
}

// A key protected by a pass phrase would make OpenSSL ask for it on the terminal; the server
// runs unattended, so such a key is refused instead.
int noPassphrase(char*, int, int, void*) {
    return -1;
}

}  // namespace

std::shared_ptr<ssl::context> loadTlsContext(const std::string& certFile,
                                             const std::string& keyFile) {
    ERR_clear_error();
    openPem("certificate", certFile);  // a clear message for a missing or unreadable file
    File keyIn = openPem("key", keyFile);

    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    SSL_CTX* ctx = context->native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    // Forward-secret suites only: on TLS 1.2 an ephemeral ECDH key exchange with an AEAD cipher
    // (no static-RSA key exchange, no CBC); TLS 1.3's own suites are all of that kind.
    if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1 ||
        SSL_CTX_set_ciphersuites(ctx, kTls13Ciphers) != 1) {
        throw std::runtime_error("this OpenSSL knows none of the server's TLS suites: " +
                                 sslReason());
    }
    // Idle kept-alive connections give their read and write buffers back.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);

    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
        throw std::runtime_error("TLS certificate " + certFile +
                                 " holds no usable PEM certificate: " + sslReason());
    }
    EVP_PKEY* key = PEM_read_PrivateKey(keyIn.get(), nullptr, &noPassphrase, nullptr);
    if (key == nullptr) {
        throw std::runtime_error("TLS key " + keyFile +
                                 " holds no unencrypted PEM private key: " + sslReason());
    }
    const int used = SSL_CTX_use_PrivateKey(ctx, key);
    EVP_PKEY_free(key);
    if (used != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        throw std::runtime_error("TLS key " + keyFile + " does not match the certificate " +
                                 certFile + ": " + sslReason());
    }
    return context;
}

TlsCredentials::TlsCredentials(std::string certFile, std::string keyFile)
    : certFile_(std::move(certFile)),
      keyFile_(std::move(keyFile)),
      context_(loadTlsContext(certFile_, keyFile_)) {}

std::shared_ptr<ssl::context> TlsCredentials::current() const {
    std::lock_guard lock(mutex_);
    return context_;
}

std::optional<std::string> TlsCredentials::reload() {
    std::shared_ptr<ssl::context> fresh;
    try {
        fresh = loadTlsContext(certFile_, keyFile_);
    } catch (const std::runtime_error& e) {
        return std::string(e.what());
    }
    std::lock_guard lock(mutex_);
    context_ = std::move(fresh);
    return std::nullopt;
}

}  // namespace gira::server
