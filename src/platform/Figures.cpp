/*
 * Formats whole numbers for display and parses them back. Both formatters take the sign off first,
 * work on the unsigned magnitude and put the minus back last. The short form groups its whole part
 * the same way and hands figures below its smallest unit to the full form.
 */
#include "platform/Figures.h"

#include <charconv>
#include <cstdlib>

namespace gira {

namespace {
// Only the exact text "EN" selects English; anything else, "en" included, gets the Spanish forms.
bool english(std::string_view idioma) {
    return idioma == "EN";
}

std::string grouped(unsigned long long v, char separator, int minDigits) {
    std::string digits = std::to_string(v);
    if (static_cast<int>(digits.size()) < minDigits) return digits;
    std::string out;
    // The first group takes 1 to 3 digits so no separator leads: 12345 starts with "12", 123456
    // with "123".
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out += separator;
        out.append(digits, i, 3);
    }
    return out;
}

// Negates in unsigned arithmetic because the lowest long long has no positive counterpart in its
// own type.
unsigned long long magnitude(long long value) {
    return value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                     : static_cast<unsigned long long>(value);
}
}  // namespace

std::optional<long long> figureValue(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::size_t digitsFrom = text.front() == '-' ? 1 : 0;
    if (digitsFrom == text.size()) return std::nullopt;
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Digits too large for a long long end here as nothing, not as a clamped value.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string groupedFigure(long long value, std::string_view idioma) {
    const bool en = english(idioma);
    const std::string body = grouped(magnitude(value), en ? ',' : '.', en ? 4 : 5);
    return value < 0 ? "-" + body : body;
}

std::string shortFigure(long long value, std::string_view idioma) {
    const unsigned long long v = magnitude(value);
    const bool en = english(idioma);
    struct Unit {
        unsigned long long size;
        const char* es;
        const char* en;
    };
    static constexpr Unit kUnits[] = {
        {1000000000ULL, " mil M", "B"}, {1000000ULL, " M", "M"}, {1000ULL, " mil", "K"}};
    // Largest unit first, so the first that fits wins.
    for (const Unit& u : kUnits) {
        if (v < u.size) continue;
        // 123456 / 100 gives 1234 tenths: whole part 123, decimal 4. Cutting keeps 999999 at
        // "999.9K".
        const unsigned long long tenths = v / (u.size / 10);  // cut, never rounded up
        std::string out = grouped(tenths / 10, en ? ',' : '.', en ? 4 : 5);
        if (tenths % 10 != 0) out += (en ? "." : ",") + std::to_string(tenths % 10);
        out += en ? u.en : u.es;
        return value < 0 ? "-" + out : out;
    }
    return groupedFigure(value, idioma);
}

}  // namespace gira
