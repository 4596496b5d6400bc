// The drawn texts of the shell's own pages, in both languages.
#pragma once

#include <string_view>

namespace gira {

struct PageText {
    std::string_view es;
    std::string_view en;
};

// The text of an information page's `info` panel ("info", "info2", "infoAmpli", "creditos",
// "infoClubs", "infoItems", "infoQuiz", "item1".."item5", "menu1").
PageText pageText(std::string_view screenId);

inline std::string_view pick(const PageText& t, std::string_view idioma) {
    return idioma == "EN" ? t.en : t.es;
}

}  // namespace gira
