// What a request's fields may hold: user names, passwords, request ids, numbers and a score
// report's `ago`. The server holds every request to these rules; the client builds its fields by
// them (the case folding that makes names unique is the server store's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gira {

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

// A score report's `ago`: the whole seconds between the end of the play and the sending of the
// request, by the client's clock (a play kept on the device and sent later); a live report sends
// none or 0. At most a week.
constexpr int64_t kMaxAgoSeconds = 7 * 24 * 3600;
std::optional<int64_t> parseAgo(std::string_view text);

}  // namespace gira
