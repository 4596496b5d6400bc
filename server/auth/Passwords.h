// Password hashing for logins and registrations: argon2id through libsodium at its interactive
// limits (about 120 ms and 64 MiB per hash). At most `parallel` hashes run at once, whatever
// the number of calling threads, so concurrent logins cannot exhaust memory.
#pragma once

#include <semaphore>
#include <string>
#include <string_view>

namespace gira::server {

class PasswordHasher {
  public:
    explicit PasswordHasher(int parallel);

    // An argon2id string ("$argon2id$v=19$..."); throws std::runtime_error when out of memory.
    std::string hash(std::string_view password);
    bool verify(const std::string& stored, std::string_view password);
    // The same work as a verify, against a hash no password matches: an unknown user name
    // costs what a wrong password costs.
    void verifyDummy(std::string_view password);

  private:
    std::counting_semaphore<64> slots_;
    std::string dummy_;
};

}  // namespace gira::server
