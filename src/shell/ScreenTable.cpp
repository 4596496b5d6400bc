#include "shell/ScreenTable.h"

#include <algorithm>
#include <string>

namespace gira {

namespace {

const std::array<ScreenRow, kMenuScreenCount>& menuScreens() {
    static const std::array<ScreenRow, kMenuScreenCount> table = {{
        {1, "", "", "preload"},
        {2, "", "", "splash 1"},
        {3, "", "", "splash 2"},
        {4, "", "", "splash 3"},
        {5, "", "", "language choice"},
        {6, "menu1", "", "start menu"},
        {7, "loginSinReg", "menu1", "guest name entry"},
        {8, "loginConReg", "menu1", "account login"},
        {9, "registro", "loginConReg", "account registration"},
        {10, "info", "menu1", "information page of the start menu"},
        {11, "menu2", "", "main menu"},
        {12, "info2", "menu2", "information page of the main menu"},
        {13, "menuAmpli", "menu2", "amplifier menu"},
        {14, "infoAmpli", "menuAmpli", "the amplifier menu's information page"},
        {15, "creditos", "menuAmpli", "credits"},
        {16, "logros", "menuAmpli", "achievements board"},
        {17, "menuRanking", "menuAmpli", "choice of ranking"},
        {18, "ranking", "menuRanking", "ranking list"},
        {19, "moreApps", "menuAmpli", "more apps"},
        {20, "menuClubsArtistas", "menu2", "artists and clubs menu"},
        {21, "infoClubs", "menuClubsArtistas", "its information page"},
        {22, "menuArtistas", "menuClubsArtistas", "the seven bands"},
        {23, "infoArtistas", "menuArtistas", "one band's page"},
        {24, "menuClubs", "menuClubsArtistas", "clubs page"},
        {25, "menuItems", "menu2", "guitar shop"},
        {26, "infoItems", "menuItems", "its information page"},
        {27, "item1", "menuItems", "guitar 1"},
        {28, "item2", "menuItems", "guitar 2"},
        {29, "item3", "menuItems", "guitar 3"},
        {30, "item4", "menuItems", "guitar 4"},
        {31, "item5", "menuItems", "guitar 5"},
        {32, "menuQuiz", "menu2", "quiz menu"},
        {33, "infoQuiz", "menuQuiz", "its information page"},
        {34, "quiz", "menuQuiz", "question screen"},
        {35, "tour", "menu2", "tour map"},
    }};
    return table;
}

}  // namespace

const std::array<ScreenRow, kScreenCount>& screenTable() {
    static const std::array<std::string, kLevelCount> levelWhat = [] {
        std::array<std::string, kLevelCount> what;
        for (const LevelInfo& level : levelTable()) {
            what[static_cast<std::size_t>(level.number - 1)] =
                "level " + std::to_string(level.number);
        }
        return what;
    }();
    static const std::array<ScreenRow, kScreenCount> table = [] {
        std::array<ScreenRow, kScreenCount> rows{};
        std::copy(menuScreens().begin(), menuScreens().end(), rows.begin());
        for (const LevelInfo& level : levelTable()) {
            const auto i = static_cast<std::size_t>(level.number - 1);
            rows[kMenuScreenCount + i] = {kMenuScreenCount + level.number, level.key, "tour",
                                          levelWhat[i]};
        }
        return rows;
    }();
    return table;
}

int frameOf(std::string_view screenId) {
    if (screenId.empty()) return 0;
    for (const auto& row : screenTable()) {
        if (row.id == screenId) return row.frame;
    }
    return 0;
}

const ScreenRow& screenRow(int frame) {
    return screenTable()[static_cast<std::size_t>(frame - 1)];
}

}  // namespace gira
