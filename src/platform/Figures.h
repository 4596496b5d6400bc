// Figures (fans, cash, score) written for a player to read, by the language's own rules: digits
// grouped by thousands, and a shorter form for a field too narrow for every digit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gira {

// The whole number `text` holds (an optional sign, then digits only); nothing for any other text.
std::optional<long long> figureValue(std::string_view text);

// Every digit, grouped by thousands: "12.345" in Spanish, "12,345" in English. Spanish leaves a
// four-digit figure whole ("1440"), as its style books ask; English groups it ("1,440").
std::string groupedFigure(long long value, std::string_view idioma);

// The figure in thousands, millions or thousands of millions with one decimal, never more than
// it is (cut, not rounded): "123,4 mil", "1,2 M", "2,1 mil M" in Spanish; "123.4K", "1.2M",
// "2.1B" in English. A decimal of 0 is left out. Below 1000 the figure stays as it is.
std::string shortFigure(long long value, std::string_view idioma);

}  // namespace gira
