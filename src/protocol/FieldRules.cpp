#include "protocol/FieldRules.h"

#include "protocol/FormCodec.h"

namespace gira {

namespace {
// Bytes of the UTF-8 character a lead byte begins (0 for a byte that begins none).
size_t sequenceLength(unsigned char b) {
    return b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
}

// A control character (C0, DEL, C1), given as its UTF-8 bytes.
bool isControl(std::string_view ch) {
    const auto b = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) return b < 0x20 || b == 0x7F;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    return ch.size() == 2 && b == 0xC2 && static_cast<unsigned char>(ch[1]) <= 0x9F;
}
}  // namespace

bool isValidUserName(std::string_view name) {
    if (name.empty() || !form::isUtf8(name)) return false;
    size_t chars = 0;
    for (size_t i = 0; i < name.size(); ++chars) {
        const size_t len = sequenceLength(static_cast<unsigned char>(name[i]));
        if (isControl(name.substr(i, len))) return false;
        i += len;
    }
    return chars <= kMaxNameChars;
}

std::string guestLabel(std::string_view name) {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < name.size() && chars < kMaxNameChars;) {
        const size_t len = sequenceLength(static_cast<unsigned char>(name[i]));
        const std::string_view ch =
            len == 0 || i + len > name.size() ? std::string_view() : name.substr(i, len);
        if (ch.empty() || !form::isUtf8(ch)) {
            ++i;  // a stray byte: the next one may start a character
            continue;
        }
        i += len;
        if (isControl(ch)) continue;
        out += ch;
        ++chars;
    }
    return out;
}

bool isValidPassword(std::string_view password) {
    return !password.empty() && password.size() <= kMaxPasswordBytes;
}

bool isValidRequestId(std::string_view id) {
    return id.size() == kRequestIdDigits &&
           id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::optional<int64_t> parseAmount(std::string_view text, int64_t max) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}

std::optional<int64_t> parseAgo(std::string_view text) {
    return parseAmount(text, kMaxAgoSeconds);
}

}  // namespace gira
