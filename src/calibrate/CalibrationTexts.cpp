#include "calibrate/CalibrationTexts.h"

#include <array>
#include <cstdlib>

namespace gira {

namespace {
struct Pair {
    std::string_view en;
    std::string_view es;
};

using T = CalibrationText;

constexpr std::array<Pair, 28> kTexts = {{
    {"LATENCY CALIBRATION", "CALIBRAR LA LATENCIA"},
    {"Line the game up with your screen and your speakers or headphones.\n\nStep 1: tap anywhere "
     "with the flashing light, in silence (16 beats).\nStep 2: tap with the clicks you hear, with "
     "nothing to see (18 clicks; every fourth beat is silent: do not tap there).\n\nTap the "
     "screen, or press a key 1 to 5.",
     "Ajusta el juego a tu pantalla y a tus altavoces o auriculares.\n\nPaso 1: toca en cualquier "
     "parte con la luz que destella, en silencio (16 pulsos).\nPaso 2: toca con los clics que "
     "oyes, sin nada que ver (18 clics; cada cuarto pulso calla: ahí no toques).\n\nToca la "
     "pantalla o pulsa una tecla del 1 al 5."},
    {"STEP 1 OF 2: WATCH", "PASO 1 DE 2: MIRA"},
    {"Tap with the light", "Toca con la luz"},
    {"STEP 2 OF 2: LISTEN", "PASO 2 DE 2: ESCUCHA"},
    {"Tap with the clicks", "Toca con los clics"},
    {"Beat {} of {}", "Pulso {} de {}"},
    {"Your taps land {} ms late; the game will allow for it.",
     "Tus toques llegan {} ms tarde; el juego lo tendrá en cuenta."},
    {"Your taps land right on time: nothing to allow for.",
     "Tus toques llegan a tiempo: no hay nada que compensar."},
    {"Your taps land {} ms before the light: the game takes them as on time.",
     "Tus toques llegan {} ms antes de la luz: el juego los toma como a tiempo."},
    {"Your taps land {} ms late; the game allows for at most {} ms.",
     "Tus toques llegan {} ms tarde; el juego compensa como mucho {} ms."},
    {"You hear the sound {} ms late; the game will allow for it.",
     "Oyes el sonido {} ms tarde; el juego lo tendrá en cuenta."},
    {"You hear the sound right on time: nothing to allow for.",
     "Oyes el sonido a tiempo: no hay nada que compensar."},
    {"You hear the sound {} ms before the picture shows; the game will allow for it.",
     "Oyes el sonido {} ms antes de ver la imagen; el juego lo tendrá en cuenta."},
    {"({} taps counted, {} left out)", "({} toques contados, {} descartados)"},
    {"Too few taps near the beat: {} counted, {} needed.\n\nNothing was saved. Try again.",
     "Muy pocos toques cerca del pulso: {} contados, hacen falta {}.\n\nNo se ha guardado nada. "
     "Inténtalo de nuevo."},
    {"Your taps were too uneven to measure: they spread {} ms around their average, and at most "
     "{} ms can be measured.\n\nNothing was saved. Try again, tapping steadily with each beat.",
     "Tus toques han sido demasiado irregulares para medirlos: se separan {} ms de su media, y "
     "solo se puede medir hasta {} ms.\n\nNo se ha guardado nada. Inténtalo de nuevo, tocando "
     "con cada pulso."},
    {"Your taps could not be matched to the clicks. Tap with each click you hear, not on the "
     "silent fourth beat. A sound that comes more than a second late is more than the game can "
     "allow for.\n\nNothing was saved. Try again.",
     "No se han podido emparejar tus toques con los clics. Toca con cada clic que oyes, no en el "
     "cuarto pulso, que calla. Un sonido que llega más de un segundo tarde es más de lo que el "
     "juego puede compensar.\n\nNo se ha guardado nada. Inténtalo de nuevo."},
    {"No sound can be played here, so the sound's delay cannot be measured.\n\n{}\n\nSave the "
     "taps' delay alone?",
     "Aquí no puede sonar nada, así que no se puede medir el retraso del sonido.\n\n{}\n\n"
     "¿Guardar solo el retraso de los toques?"},
    {"Saved in {}\n\n{}\n\nThe game uses it from its next start.",
     "Guardado en {}\n\n{}\n\nEl juego lo usa desde su próximo inicio."},
    {"Saved.\n\n{}\n\nThe game uses it from now on.",
     "Guardado.\n\n{}\n\nEl juego lo usa desde ahora."},
    {"Could not save: {}\n\nNothing was changed.",
     "No se pudo guardar: {}\n\nNo se ha cambiado nada."},
    {"START", "EMPEZAR"},
    {"NEXT", "SIGUIENTE"},
    {"TRY AGAIN", "OTRA VEZ"},
    {"SAVE", "GUARDAR"},
    {"QUIT", "SALIR"},
    {"BACK", "VOLVER"},
}};
static_assert(kTexts.size() == static_cast<std::size_t>(CalibrationText::Back) + 1);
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

std::string tapsPhrase(int measured, int allowed, std::string_view idioma) {
    if (measured < 0) return calibrationText(T::TapsEarly, idioma, {std::to_string(-measured)});
    if (measured == 0) return std::string(calibrationText(T::TapsOnTime, idioma));
    if (measured > allowed) {
        return calibrationText(T::TapsTooLate, idioma,
                               {std::to_string(measured), std::to_string(allowed)});
    }
    return calibrationText(T::TapsLate, idioma, {std::to_string(measured)});
}

std::string soundPhrase(int audioMs, std::string_view idioma) {
    if (audioMs < 0) return calibrationText(T::SoundEarly, idioma, {std::to_string(-audioMs)});
    if (audioMs == 0) return std::string(calibrationText(T::SoundOnTime, idioma));
    return calibrationText(T::SoundLate, idioma, {std::to_string(audioMs)});
}

}  // namespace gira
