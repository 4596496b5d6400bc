// libFuzzer target: any text as the record's value encoding. Whatever reads as a value writes
// out as JSON that reads back to the same value, and writing it again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ValueJson.h"

namespace {

// Texts the game keeps are UTF-8 (names typed on its keyboard, its own words).
bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size()) return false;
        unsigned cp = n == 1 ? c : c & (0x7f >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = gira::fromJson(text);
    if (value) {
        const std::string json = gira::toJson(*value);
        const auto back = gira::fromJson(json);
        if (!back || !(*back == *value) || gira::toJson(*back) != json) std::abort();
    }
    // Any UTF-8 text as a text value survives the trip too.
    if (!validUtf8(text)) return 0;
    const std::string quoted = gira::jsonString(text);
    const auto asText = gira::fromJson(quoted);
    if (!asText || !asText->isText() || asText->text() != text) std::abort();
    return 0;
}
