#include "shell/Texts.h"

#include <map>
#include <string>

// The build names the version (the project's); a build that does not still compiles.
#ifndef GIRA_VERSION
#define GIRA_VERSION "0"
#endif

namespace gira {

PageText pageText(std::string_view id) {
    static const std::map<std::string_view, PageText> pages = {
        {"menu1",
         {"¡Bienvenido a Gira!\rSube al escenario con siete bandas, gana fans y dinero, "
          "y conviértete en la guitarra más buscada de la ciudad.",
          "Welcome to Gira!\rTake the stage with seven bands, win fans and cash, and become the "
          "most wanted guitarist in town."}},
        {"info",
         {"Cómo se juega\rCuando una nota cubre su diana, toca el botón de su carril. Cada "
          "acierto sube la barra de estrellas; cada fallo la baja.\rJuega como invitado para "
          "guardar tu progreso en este aparato, o entra con tu cuenta para guardarlo en el "
          "servidor y aparecer en las clasificaciones.",
          "How to play\rWhen a note covers its target, tap its lane's button. Every hit raises "
          "the star bar; every mistake lowers it.\rPlay as a guest to keep your progress on "
          "this device, or log in to keep it on the server and appear in the rankings."}},
        {"info2",
         {"Tu carrera\rGira: acepta contratos de las bandas en el mapa.\rTienda: compra "
          "guitarras que multiplican tus puntos.\rQuiz: veinte preguntas de música, 2 fans por "
          "acierto.\rAmpli: logros, clasificaciones y créditos.\rClubs: las páginas de las "
          "bandas y los clubs.",
          "Your career\rTour: take contracts from the bands on the map.\rShop: buy guitars "
          "that multiply your score.\rQuiz: twenty music questions, 2 fans per right "
          "answer.\rAmp: achievements, rankings and credits.\rClubs: the pages of the bands "
          "and the clubs."}},
        {"infoAmpli",
         {"El amplificador\rAquí están tus logros, las clasificaciones de cada nivel y la "
          "general, los créditos y otras aplicaciones.",
          "The amplifier\rHere are your achievements, the rankings of every level and the "
          "overall one, the credits and other apps."}},
        {"creditos",
         {"Créditos\rGira " GIRA_VERSION
          ", un juego de guitarra con siete bandas y sus canciones.\r"
          "Sibaris: «Somos», en Pagesos · Rude City Riot: «Victoria» · G7 Jazz Ska Band: "
          "«Black and White Diamond» · Mil Siluetas: «En la arena», en el bar La Goleta · "
          "Underneed: «Hurricane» · Lower Coast Skies: «So Lost» · Abraxaz: «Seee». Clubs: "
          "Pagesos, Bar la Goleta y Roses.\r"
          "Música compuesta por el propio juego y tocada con FluidSynth (LGPL 2.1) y el banco "
          "de sonidos TimGM6mb de Tim Brechbill (GPL 2).\r"
          "Con SDL2, SDL2_ttf y SDL2_image (zlib), libcurl (licencia de curl) y SQLite "
          "(dominio público); en el navegador, además FreeType (licencia de FreeType), "
          "stb_vorbis (dominio público) y emscripten (MIT); el servidor, con Boost (Boost 1.0), "
          "libsodium (ISC), libpq (PostgreSQL), OpenSSL (Apache 2.0) y zlib (zlib).\r"
          "Letras: Bebas Neue y Lato (SIL Open Font License 1.1) y DejaVu (licencia de "
          "Bitstream Vera).",
          "Credits\rGira " GIRA_VERSION ", a guitar game with seven bands and their songs.\r"
          "Sibaris: \u201cSomos\u201d, at Pagesos · Rude City Riot: \u201cVictoria\u201d · "
          "G7 Jazz Ska Band: \u201cBlack and White Diamond\u201d · Mil Siluetas: \u201cEn la "
          "arena\u201d, at the bar La Goleta · Underneed: \u201cHurricane\u201d · Lower Coast "
          "Skies: \u201cSo Lost\u201d · Abraxaz: \u201cSeee\u201d. Clubs: Pagesos, Bar la "
          "Goleta and Roses.\r"
          "Music composed by the game itself and played with FluidSynth (LGPL 2.1) and the "
          "TimGM6mb soundfont by Tim Brechbill (GPL 2).\r"
          "Made with SDL2, SDL2_ttf and SDL2_image (zlib), libcurl (curl licence) and SQLite "
          "(public domain); in the browser also FreeType (FreeType licence), stb_vorbis "
          "(public domain) and emscripten (MIT); the server with Boost (Boost 1.0), libsodium "
          "(ISC), libpq (PostgreSQL), OpenSSL (Apache 2.0) and zlib (zlib).\r"
          "Type: Bebas Neue and Lato (SIL Open Font License 1.1) and DejaVu (Bitstream Vera "
          "licence)."}},
        {"infoClubs",
         {"Bandas y clubs\rConoce a las siete bandas de la gira y los clubs donde tocan. "
          "Cada página abre sus webs en el navegador.",
          "Bands and clubs\rMeet the seven bands of the tour and the clubs where they play. "
          "Every page opens their web pages in the browser."}},
        {"infoItems",
         {"La tienda\rCada guitarra multiplica la puntuación de los niveles que toques "
          "después: Talent x1,2 · Famous x1,4 · Star x1,6 · Supernova x2. Cuenta la mejor que "
          "tengas.",
          "The shop\rEvery guitar multiplies the score of the levels you play afterwards: "
          "Talent x1.2 · Famous x1.4 · Star x1.6 · Supernova x2. Your best one counts."}},
        {"infoQuiz",
         {"El quiz\rVeinte preguntas de música, cuatro respuestas cada una y veinte segundos "
          "para elegir. Cada acierto suma 2 fans.",
          "The quiz\rTwenty music questions, four answers each and twenty seconds to choose. "
          "Every right answer earns 2 fans."}},
        {"item1",
         {"Garage\rTu primera guitarra: la del garaje de casa. Multiplica por 1.",
          "Garage\rYour first guitar, from the garage at home. Multiplies by 1."}},
        {"item2",
         {"Talent\rUna guitarra con carácter para empezar a destacar. Puntuación x1,2.\r"
          "Precio: 500 €",
          "Talent\rA guitar with character to start standing out. Score x1.2.\rPrice: $500"}},
        {"item3",
         {"Famous\rLa guitarra de los que ya llenan salas. Puntuación x1,4.\rPrecio: 700 €",
          "Famous\rThe guitar of those who already fill clubs. Score x1.4.\rPrice: $700"}},
        {"item4",
         {"Star\rBrilla en cada escenario. Puntuación x1,6.\rPrecio: 1000 €",
          "Star\rShine on every stage. Score x1.6.\rPrice: $1000"}},
        {"item5",
         {"Supernova\rLa leyenda. Puntuación x2.\rPrecio: 5000 €",
          "Supernova\rThe legend. Score x2.\rPrice: $5000"}},
    };
    auto it = pages.find(id);
    if (it == pages.end()) return {};
    return it->second;
}

}  // namespace gira
