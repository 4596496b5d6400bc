#include "levels/LevelInfo.h"

namespace gira {

namespace {
constexpr std::array<std::string_view, kLaneCount> kLaneWords = {"Verde", "Roja", "Rosa", "Azul",
                                                                 "Naranja"};
}

std::string_view laneWord(Lane lane) {
    return kLaneWords[static_cast<int>(lane)];
}

bool laneFromWord(std::string_view word, Lane& lane) {
    for (int i = 0; i < kLaneCount; ++i) {
        if (kLaneWords[i] == word) {
            lane = static_cast<Lane>(i);
            return true;
        }
    }
    return false;
}

const std::array<LevelInfo, kLevelCount>& levelTable() {
    static const std::array<LevelInfo, kLevelCount> table = {{
        {1,
         "lvl1_1",
         "Sibaris",
         "Somos",
         "Pagesos",
         3,
         {22, 26, 24, 0, 0},
         72,
         235,
         2490,
         2524,
         2562,
         100,
         129,
         {"Level 1", "Group: Sibaris", "Song: Somos", "Club: Pagesos"},
         {"Nivel 1", "Grupo: Sibaris", "Canción: Somos", "Club: Pagesos"}},
        {2,
         "lvl1_2",
         "Rude City Riot",
         "Victoria",
         "",
         3,
         {29, 39, 38, 0, 0},
         106,
         127,
         3249,
         3282,
         3339,
         100,
         228,
         {"Level 2", "Group: Rude City Riot", "Song: Victoria"},
         {"Nivel 2", "Grupo: Rude City Riot", "Canción: Victoria"}},
        {3,
         "lvl2_1",
         "G7 Jazz Ska Band",
         "Black and White Diamond",
         "",
         4,
         {24, 47, 28, 48, 0},
         147,
         112,
         3779,
         3861,
         3884,
         150,
         262,
         {"Level 3", "Group: G7 Jazz Ska Band", "Song: Black and White Diamond"},
         {"Nivel 3", "Grupo: G7 Jazz Ska Band", "Canción: Black and White Diamond"}},
        {4,
         "lvl2_2",
         "Mil siluetas",
         "En la arena",
         "Bar la Goleta",
         4,
         {28, 51, 28, 43, 0},
         150,
         112,
         3826,
         3916,
         3938,
         150,
         265,
         {"Level 4", "Group: Mil siluetas", "Song: En la arena", "Club: Bar la Goleta"},
         {"Nivel 4", "Grupo: Mil siluetas", "Canción: En la arena", "Club: Bar la Goleta"}},
        {5,
         "lvl3_1",
         "Underneed",
         "Hurricane",
         "",
         5,
         {56, 54, 65, 42, 33},
         250,
         184,
         3456,
         3650,
         3672,
         250,
         297,
         {"Level 5", "Group: Underneed", "Song: Hurricane"},
         {"Nivel 5", "Grupo: Underneed", "Canción: Hurricane"}},
        {6,
         "lvl3_2",
         "Lower Coast Skies",
         "So lost",
         "",
         5,
         {79, 61, 21, 41, 55},
         257,
         105,
         3330,
         3517,
         3539,
         250,
         322,
         {"Level 6", "Group: Lower Coast Skies", "Song: So lost"},
         {"Nivel 6", "Grupo: Lower Coast Skies", "Canción: So Lost"}},
        {7,
         "lvl2_3",
         "Abraxaz",
         "Seee",
         "",
         4,
         {39, 65, 84, 52, 0},
         240,
         112,
         3069,
         3130,
         3152,
         400,
         329,
         {"Level 7", "Group: Abraxaz", "Song: Seee"},
         {"Nivel 7", "Grupo: Abraxaz", "Canción: Seee"}},
    }};
    return table;
}

std::string gateName(const LevelInfo& level) {
    return "mLvl" + std::string(level.key.substr(3));
}

const LevelInfo* levelByKey(std::string_view key) {
    for (const auto& level : levelTable()) {
        if (level.key == key) return &level;
    }
    return nullptr;
}

std::string songCard(const LevelInfo& level, std::string_view idioma) {
    const std::vector<std::string_view>* lines = nullptr;
    if (idioma == "EN") lines = &level.cardEN;
    if (idioma == "ES") lines = &level.cardES;
    if (lines == nullptr) return {};
    std::string card;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (i > 0) card += '\r';
        card += (*lines)[i];
    }
    return card;
}

}  // namespace gira
