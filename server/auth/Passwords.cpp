#include "auth/Passwords.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace gira::server {
namespace {

struct Slot {
    std::counting_semaphore<64>& s;
    explicit Slot(std::counting_semaphore<64>& s) : s(s) { s.acquire(); }
    ~Slot() { s.release(); }
};

// An empty view may have no data pointer; libsodium wants one.
const char* bytes(std::string_view text) {
    return text.empty() ? "" : text.data();
}

}  // namespace

PasswordHasher::PasswordHasher(int parallel) : slots_(std::clamp(parallel, 1, 64)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    dummy_ = hash(std::string_view(reinterpret_cast<const char*>(secret), sizeof secret));
    sodium_memzero(secret, sizeof secret);
}

std::string PasswordHasher::hash(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    Slot slot(slots_);
    if (crypto_pwhash_str(out, bytes(password), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("password hashing failed");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& stored, std::string_view password) {
    Slot slot(slots_);
    return crypto_pwhash_str_verify(stored.c_str(), bytes(password), password.size()) == 0;
}

void PasswordHasher::verifyDummy(std::string_view password) {
    (void)verify(dummy_, password);
}

}  // namespace gira::server
