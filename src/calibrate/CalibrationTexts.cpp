#include "calibrate/CalibrationTexts.h"

#include <array>

namespace gira {

namespace {
struct Pair {
    std::string_view en;
    std::string_view es;
};

constexpr std::array<Pair, 17> kTexts = {{
    {"LATENCY CALIBRATION", "CALIBRAR LA LATENCIA"},
    {"Line the game up with your screen and your speakers or headphones.\n\nStep 1: tap anywhere "
     "with the flashing light, in silence.\nStep 2: tap with the clicks you hear, with nothing to "
     "see.\n\nEach step lasts 16 beats. Tap the screen, or press a key 1 to 5.",
     "Ajusta el juego a tu pantalla y a tus altavoces o auriculares.\n\nPaso 1: toca en cualquier "
     "parte con la luz que destella, en silencio.\nPaso 2: toca con los clics que oyes, sin nada "
     "que ver.\n\nCada paso dura 16 pulsos. Toca la pantalla o pulsa una tecla del 1 al 5."},
    {"STEP 1 OF 2: WATCH", "PASO 1 DE 2: MIRA"},
    {"Tap with the light", "Toca con la luz"},
    {"Your taps reach the game {} ms after you see the light.\n\ninput.offsetMs = {}\n({} taps "
     "counted, {} left out)",
     "Tus toques llegan al juego {} ms después de ver la luz.\n\ninput.offsetMs = {}\n({} toques "
     "contados, {} descartados)"},
    {"STEP 2 OF 2: LISTEN", "PASO 2 DE 2: ESCUCHA"},
    {"Tap with the clicks", "Toca con los clics"},
    {"You tap {} ms after the sound; less the {} ms of your taps, you hear it {} ms late.\n\n"
     "input.offsetMs = {}\naudio.offsetMs = {}\n({} taps counted, {} left out)",
     "Tocas {} ms después del sonido; menos los {} ms de tus toques, lo oyes {} ms tarde.\n\n"
     "input.offsetMs = {}\naudio.offsetMs = {}\n({} toques contados, {} descartados)"},
    {"Too few taps near the beat: {} counted, {} needed.\n\nNothing was saved. Try again.",
     "Muy pocos toques cerca del pulso: {} contados, hacen falta {}.\n\nNo se ha guardado nada. "
     "Inténtalo de nuevo."},
    {"No sound can be played here, so the sound's delay cannot be measured.\n\ninput.offsetMs = "
     "{}\n\nSave the taps' offset alone?",
     "Aquí no puede sonar nada, así que no se puede medir el retraso del sonido.\n\n"
     "input.offsetMs = {}\n\n¿Guardar solo el desfase de los toques?"},
    {"Saved in {}\n\n{}\nThe game uses them from its next start.",
     "Guardado en {}\n\n{}\nEl juego los usa desde su próximo inicio."},
    {"Could not save: {}\n\nNothing was changed.",
     "No se pudo guardar: {}\n\nNo se ha cambiado nada."},
    {"START", "EMPEZAR"},
    {"NEXT", "SIGUIENTE"},
    {"TRY AGAIN", "OTRA VEZ"},
    {"SAVE", "GUARDAR"},
    {"QUIT", "SALIR"},
}};
static_assert(kTexts.size() == static_cast<std::size_t>(CalibrationText::Quit) + 1);
}  // namespace

std::string_view calibrationText(CalibrationText id, std::string_view idioma) {
    const Pair& p = kTexts[static_cast<std::size_t>(id)];
    return idioma == "EN" ? p.en : p.es;
}

std::string calibrationText(CalibrationText id, std::string_view idioma,
                            std::initializer_list<std::string> figures) {
    std::string out(calibrationText(id, idioma));
    std::size_t from = 0;
    for (const std::string& figure : figures) {
        const std::size_t at = out.find("{}", from);
        if (at == std::string::npos) break;
        out.replace(at, 2, figure);
        from = at + figure.size();
    }
    return out;
}

}  // namespace gira
