// Session tokens: 256 random bits as 64 hex digits, handed to the client once; the store keeps
// only their hash.
#pragma once

#include <string>
#include <string_view>

namespace gira::server {

std::string newSessionToken();
// SHA-256 of the token, hex. Also the form in which a sent token is looked up.
std::string tokenHash(std::string_view token);

}  // namespace gira::server
