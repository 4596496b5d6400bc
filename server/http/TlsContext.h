// The server's certificate and key for HTTPS: read from PEM files into an OpenSSL context (TLS
// 1.2 and 1.3 only, the library's default ciphers, no renegotiation), and read again on a
// reload while connections keep the context they began with.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace gira::server {

// The suites the server offers (OpenSSL's names), in its order of preference. TLS 1.2: ECDHE
// key exchange (ECDSA or RSA certificates) with AES-GCM or ChaCha20-Poly1305.
inline constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
inline constexpr const char* kTls13Ciphers =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

// Throws std::runtime_error naming the file and what is wrong with it: unreadable, no PEM
// certificate or key in it, an encrypted key, or a key that does not belong to the certificate.
std::shared_ptr<boost::asio::ssl::context> loadTlsContext(const std::string& certFile,
                                                          const std::string& keyFile);

class TlsCredentials {
  public:
    // Loads at once; throws as loadTlsContext does.
    TlsCredentials(std::string certFile, std::string keyFile);

    // The context new handshakes use. Thread-safe.
    std::shared_ptr<boost::asio::ssl::context> current() const;
    // Reads the files again; on a failure keeps the context in use and returns why.
    std::optional<std::string> reload();

  private:
    std::string certFile_;
    std::string keyFile_;
    mutable std::mutex mutex_;
    std::shared_ptr<boost::asio::ssl::context> context_;
};

}  // namespace gira::server
