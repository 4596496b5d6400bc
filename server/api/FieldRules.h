// What the server accepts in request fields: user names, e-mail addresses, passwords, request
// ids and numbers (the case folding that makes names unique is the store's: store/FoldCase.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gira::server {

constexpr size_t kMaxNameChars = 32;
constexpr size_t kMaxPasswordBytes = 1024;
constexpr size_t kRequestIdDigits = 32;

// 1 to 32 characters of valid UTF-8, none of them a control character (C0, DEL, C1).
bool isValidUserName(std::string_view name);
bool isValidPassword(std::string_view password);
// A guest's name as its play is recorded: guests follow no name rules, so what is kept is at
// most the first 32 characters, control characters (C0, DEL, C1) and bytes that are not UTF-8
// left out.
std::string guestLabel(std::string_view name);
// A request id (`rid`): exactly 32 lowercase hex digits.
bool isValidRequestId(std::string_view id);
// A plain decimal integer (digits only, at most 18 of them) no greater than `max`.
std::optional<int64_t> parseAmount(std::string_view text, int64_t max);

}  // namespace gira::server
