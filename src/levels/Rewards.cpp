#include "levels/Rewards.h"

namespace gira {

const std::array<Achievement, kAchievementCount>& achievementTable() {
    static const std::array<Achievement, kAchievementCount> table = {{
        {1, "Mi primer contrato!", "My first contract!", 20, 0},
        {2, "Mi primera nota!", "My first musical note!", 5, 0},
        {3, "Nivel 1 sin fallos", "Level 1 without mistakes", 50, 1},
        {4, "Nivel 2 sin fallos", "Level 2 without mistakes", 50, 2},
        {5, "Nivel 3 sin fallos", "Level 3 without mistakes", 50, 3},
        {6, "Nivel 4 sin fallos", "Level 4 without mistakes", 200, 4},
        {7, "Nivel 5 sin fallos", "Level 5 without mistakes", 200, 5},
        {8, "Nivel 6 sin fallos", "Level 6 without mistakes", 1000, 6},
        {9, "Nivel 7 sin fallos", "Level 7 without mistakes", 1000, 7},
    }};
    return table;
}

const std::array<Guitar, kGuitarCount>& guitarTable() {
    static const std::array<Guitar, kGuitarCount> table = {{
        {1, "guitarra1", "Garage", 10, "Garage: Score x 1", 0, 700},
        {2, "guitarra2", "Talent", 12, "Talent: Score x 1,2!", 500, 500},
        {3, "guitarra3", "Famous", 14, "Famous: Score x 1,4!", 700, 700},
        {4, "guitarra4", "Star", 16, "Star: Score x 1,6!", 1000, 1000},
        {5, "guitarra5", "Supernova", 20, "Supernova: Score x 2!", 5000, 5000},
    }};
    return table;
}

const Guitar* guitarByKey(std::string_view key) {
    for (const auto& g : guitarTable()) {
        if (g.key == key) return &g;
    }
    return nullptr;
}

}  // namespace gira
