#include "calibrate/SettingsScreen.h"

#include <algorithm>
#include <memory>
#include <string>

#include "shell/LayoutKit.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"

namespace gira {

namespace {

// The rows of the screen, top to bottom; every button 72 high.
constexpr float kLeft = 40, kWide = 400, kHalf = 195, kButtonH = 72;
constexpr float kLanguageY = 108, kMusicY = 236, kEffectsY = 364, kFitY = 492;
constexpr float kLabelH = 34, kGap = 4;

float buttonsY(float rowY) {
    return rowY + kLabelH + kGap;
}

std::string percent(int value) {
    return std::to_string(value) + " %";
}

// The offsets in force, in a line: "Taps: 40 ms late · Sound: on time".
std::string latencyLine(int inputMs, int audioMs, std::string_view idioma) {
    const auto delay = [idioma](int ms) {
        if (ms == 0) return std::string(byLanguage(idioma, "a tiempo", "on time"));
        const std::string n = std::to_string(ms < 0 ? -ms : ms) + " ms ";
        if (ms < 0) return n + std::string(byLanguage(idioma, "antes", "early"));
        return n + std::string(byLanguage(idioma, "tarde", "late"));
    };
    return std::string(byLanguage(idioma, "Toques: ", "Taps: ")) + delay(inputMs) + " \u00b7 " +
           std::string(byLanguage(idioma, "Sonido: ", "Sound: ")) + delay(audioMs);
}

void layOutSettings(Clip& root, std::string_view idioma) {
    title(root, idioma, "Ajustes", "Settings");
    button(root, "bVolver", kBack, "button.back");
    // Language: each in its own tongue, as on the language screen.
    text(root, "labelIdioma", {kLeft, kLanguageY, kWide, kLabelH}, "text.label", idioma, "Idioma",
         "Language");
    button(root, "bES", {kLeft, buttonsY(kLanguageY), kHalf, kButtonH}, "button", "Español");
    button(root, "bEN", {kLeft + kWide - kHalf, buttonsY(kLanguageY), kHalf, kButtonH}, "button",
           "English");
    // Loudness: down, the figure, up.
    const auto volume = [&](const std::string& name, float y, std::string_view es,
                            std::string_view en) {
        text(root, "label" + name, {kLeft, y, kWide, kLabelH}, "text.label", idioma, es, en);
        button(root, "b" + name + "Menos", {kLeft, buttonsY(y), 120, kButtonH}, "button", "\u2212");
        graphic(root, "card" + name, {kLeft + 130, buttonsY(y), kWide - 260, kButtonH},
                "panel.card");
        field(root, "t" + name, {kLeft + 130, buttonsY(y), kWide - 260, kButtonH}, "text.heading");
        button(root, "b" + name + "Mas", {kLeft + kWide - 120, buttonsY(y), 120, kButtonH},
               "button", "+");
    };
    volume("Musica", kMusicY, "Volumen de la música", "Music volume");
    volume("Efectos", kEffectsY, "Volumen de los efectos", "Effects volume");
    // The stage's fit.
    text(root, "labelPantalla", {kLeft, kFitY, kWide, kLabelH}, "text.label", idioma, "Pantalla",
         "Screen");
    button(root, "bEstirar", {kLeft, buttonsY(kFitY), kHalf, kButtonH}, "button",
           std::string(byLanguage(idioma, "Llenarla", "Fill it")));
    button(root, "bMantener", {kLeft + kWide - kHalf, buttonsY(kFitY), kHalf, kButtonH}, "button",
           std::string(byLanguage(idioma, "Sin deformar", "Keep shape")));
    button(root, "bCalibrar", {kLeft, 626, kWide, 80}, "button.with.clock",
           std::string(byLanguage(idioma, "Calibrar la latencia", "Calibrate latency")));
    field(root, "tLatencia", {kLeft - 10, 712, kWide + 20, 72}, "text.label.center");
}

// The chosen one of a pair drawn in gold.
void mark(Control& root, const char* chosen, const char* other) {
    if (auto* c = root.find(chosen)) c->look = "button.gold";
    if (auto* o = root.find(other)) o->look = "button";
}

void setUpSettings(ScreenContext& shell, Clip& root, const std::function<void()>& calibrate) {
    const Settings& s = shell.settings();
    const std::string& idioma = shell.getIdioma();
    const bool english = idioma == "EN";
    mark(root, english ? "bEN" : "bES", english ? "bES" : "bEN");
    const bool keep = s.get("display.fit") == "keep";
    mark(root, keep ? "bMantener" : "bEstirar", keep ? "bEstirar" : "bMantener");
    setText(root, "tMusica", percent(s.millis("audio.musicVolume")));
    setText(root, "tEfectos", percent(s.millis("audio.effectsVolume")));
    setText(root, "tLatencia",
            latencyLine(s.millis("input.offsetMs"), s.millis("audio.offsetMs"), idioma));

    // A change is written and in force, and the screen shows it afresh; one that cannot be
    // kept says why in place of the latency line.
    const auto change = [&shell](const std::vector<PlayerSettings::Change>& changes) {
        if (auto problem = shell.playerSettings().change(changes)) {
            shell.log().line("settings: not changed: " + *problem);
            setText(shell.screen(), "tLatencia",
                    std::string(
                        byLanguage(shell.getIdioma(), "No se pudo guardar: ", "Could not save: ")) +
                        *problem);
            return false;
        }
        shell.gotoScreen(screen::kAjustes);
        return true;
    };
    const auto language = [&shell, change](const char* chosen) {
        return [&shell, change, chosen] {
            const std::string before = shell.getIdioma();
            shell.changeIdioma(chosen);
            if (!change({{"game.language", chosen}})) shell.changeIdioma(before);
        };
    };
    bindTap(root, "bES", "elegirES", language("ES"));
    bindTap(root, "bEN", "elegirEN", language("EN"));
    const auto volume = [&shell, change](const char* key, int step) {
        return [&shell, change, key, step] {
            const int now = shell.settings().millis(key);
            const int next = std::clamp(now + step, 0, 100);
            if (next != now) change({{key, std::to_string(next)}});
        };
    };
    bindTap(root, "bMusicaMenos", "musicaMenos", volume("audio.musicVolume", -kVolumeStep));
    bindTap(root, "bMusicaMas", "musicaMas", volume("audio.musicVolume", kVolumeStep));
    bindTap(root, "bEfectosMenos", "efectosMenos", volume("audio.effectsVolume", -kVolumeStep));
    bindTap(root, "bEfectosMas", "efectosMas", volume("audio.effectsVolume", kVolumeStep));
    bindTap(root, "bEstirar", "estirar", [change] { change({{"display.fit", "stretch"}}); });
    bindTap(root, "bMantener", "mantener", [change] { change({{"display.fit", "keep"}}); });
    bindTap(root, "bCalibrar", "gotoCalibrar", calibrate);
}

}  // namespace

void installSettings(ScreenContext& shell, std::function<void()> calibrate) {
    shell.addScreen({.id = screen::kAjustes,
                     .back = screen::kMenu2,
                     .what = "settings",
                     .layout = layOutSettings,
                     .setUp = [&shell, calibrate = std::move(calibrate)](Clip& root) {
                         setUpSettings(shell, root, calibrate);
                     }});
}

}  // namespace gira
