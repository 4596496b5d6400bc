// The nine achievements and the five guitars: names, fans, multipliers and prices.
// Shared by the game and the server.
#pragma once

#include <array>
#include <string_view>

namespace gira {

struct Achievement {
    int number;  // 1..9, flag n of `logros`
    std::string_view nameES;
    std::string_view nameEN;
    int fans;
    int level;  // level number whose results grant it; 0: level 1 or 2
};

struct Guitar {
    int number;             // 1..5, element number-1 of `items`
    std::string_view key;   // "guitarra1".."guitarra5"
    std::string_view name;  // "Garage", "Talent", ...
    int multiplierTenths;   // 10, 12, 14, 16, 20
    std::string_view line;  // its line of the result text
    int price;              // cash a purchase takes; 0 for guitar 1 (owned from the start)
    int cashAsked;          // cash the guitar page needs before it shows its buy button
};

constexpr int kAchievementCount = 9;
constexpr int kGuitarCount = 5;

const std::array<Achievement, kAchievementCount>& achievementTable();
const std::array<Guitar, kGuitarCount>& guitarTable();
// Nothing for an unknown key.
const Guitar* guitarByKey(std::string_view key);

}  // namespace gira
