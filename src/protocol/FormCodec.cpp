/*
 * Turns name/value pairs into a form body and back. encode() escapes both halves of a pair, so the
 * raw "&" and "=" left in its output are separators; decode() can therefore split on those first
 * and undo the escapes afterwards. Each half then passes decodeComponent() and isUtf8(), since
 * escapes can spell any byte sequence.
 */
#include "protocol/FormCodec.h"

#include <cstdint>

namespace gira::form {

namespace {
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '*';
}

// Returns -1 for a character that is no hex digit. Both letter cases are taken, though
// encodeComponent() writes upper case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string encodeComponent(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Bytes are read as unsigned: with a signed char, one above 0x7F would shift to a negative
    // index into `hex`.
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // Byte 0xC3 becomes "%C3". A literal "+" comes here too, as "%2B", or it would be
            // decoded as a space.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string encode(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least "=", so `out` is empty only before the first one, even if names
        // are empty.
        if (!out.empty()) out += '&';
        out += encodeComponent(name);
        out += '=';
        out += encodeComponent(value);
    }
    return out;
}

// `out` is cleared first, so `text` must not view it. On false it holds whatever was decoded
// before the bad escape.
bool decodeComponent(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: "%4" fails here (0 + 2 >= 2), "%41" goes on.
            if (i + 2 >= text.size()) return false;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // text is refused before it is read.
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 91 starts at 3 and gives 3 * 64 + 17 = 209,
            // U+00D1.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

Values decode(std::string_view body) {
    Values values;
    // Raw control characters mean this is not a form body. Raw bytes above ASCII pass: a
    // server may send a name in plain UTF-8 instead of escaping it; each pair is still checked
    // for UTF-8 below.
    for (unsigned char c : body) {
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return {};
    }
    std::size_t start = 0;
    // `start` may equal the size, after a final "&" or for an empty body; that gives one empty
    // pair, which is skipped.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // Without "=", `eq` is npos and the whole pair is the name, with an empty value.
            const std::string_view rawName = pair.substr(0, eq);
            const std::string_view rawValue =
                eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
            std::string name, value;
            if (decodeComponent(rawName, name) && decodeComponent(rawValue, value) &&
                !name.empty() && isUtf8(name) && isUtf8(value)) {
                values.emplace(std::move(name), std::move(value));  // first one wins
            }
        }
        start = end + 1;
    }
    return values;
}

}  // namespace gira::form
