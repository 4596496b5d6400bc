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

// A text set by the language: the Spanish one for "ES", the English one for "EN", and nothing
// before a language is chosen.
inline std::string_view inLanguage(std::string_view idioma, std::string_view es,
                                   std::string_view en) {
    if (idioma == "ES") return es;
    if (idioma == "EN") return en;
    return {};
}

}  // namespace gira
