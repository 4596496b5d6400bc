// Form variables as the game server speaks them: application/x-www-form-urlencoded, UTF-8.
// Shared by the game's server client and the game server.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gira::form {

// Name/value pairs in the order they are to be sent (order carries no meaning to the peer).
using Fields = std::vector<std::pair<std::string, std::string>>;
// Decoded variables by name.
using Values = std::map<std::string, std::string, std::less<>>;

// Percent-encodes one name or value: unreserved characters stay, space becomes "+", every other
// byte becomes %XX.
std::string encodeComponent(std::string_view text);
// "a=1&b=2"
std::string encode(const Fields& fields);

// Decodes a body: pairs joined by "&", "=" splits a pair at its first occurrence, "+" is a space,
// %XX is a byte. A pair with a bad escape, an empty name, or a decoded text that is not UTF-8 is
// skipped; a repeated name keeps its first value; a body holding bytes that no form body can hold
// (raw control characters other than tab and line breaks, DEL) yields nothing. Raw UTF-8 is
// taken as it stands.
Values decode(std::string_view body);

// One component decoded; false on a bad escape.
bool decodeComponent(std::string_view text, std::string& out);
// True when `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

}  // namespace gira::form
