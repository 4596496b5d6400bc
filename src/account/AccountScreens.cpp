#include "account/AccountScreens.h"

#include <array>
#include <string>

#include "shell/LayoutKit.h"

namespace gira {

namespace {
// The game server keeps a player's name to this many characters.
constexpr std::size_t kNameChars = 32;
}  // namespace

void layOutGuestLogin(Clip& root, std::string_view idioma) {
    graphic(root, "board", {30, 124, 420, 436}, "panel.board");
    auto& fondo = languageGroup(root, "fondo", "Jugar como invitado", "Play as a guest");
    perLanguage(fondo, "intro", {56, 148, 368, 110}, "text.body",
                "Tu progreso se guarda en este aparato. Elige el nombre con el que te "
                "conocerá el público.",
                "Your progress is kept on this device. Choose the name the crowd will know "
                "you by.");
    perLanguage(fondo, "labelUser", {60, 284, 360, 36}, "text.label", "Nombre de artista",
                "Stage name");
    field(root, "tUser", {60, 322, 360, 68}, "field.input", true).maxChars = kNameChars;
    button(root, "bPlayAsGuest", {60, 440, 360, 88}, "button.with.play",
           std::string(byLanguage(idioma, "¡A tocar!", "Let's play!")));
    button(root, "bVolver", kBack, "button.back");
}

void layOutLogin(Clip& root, std::string_view idioma) {
    graphic(root, "board", {30, 118, 420, 430}, "panel.board");
    auto& fondo = languageGroup(root, "fondo", "Entrar", "Log in");
    perLanguage(fondo, "labelUser", {60, 140, 360, 36}, "text.label", "Usuario", "Username");
    field(root, "tUser", {60, 178, 360, 68}, "field.input", true).maxChars = kNameChars;
    perLanguage(fondo, "labelPass", {60, 262, 360, 36}, "text.label", "Contraseña", "Password");
    auto& pass = field(root, "tPass", {60, 300, 360, 68}, "field.input", true);
    pass.masked = true;
    field(root, "tInfoUser", {40, 376, 400, 48}, "text.message");
    button(root, "bPlay", {60, 436, 360, 88}, "button.with.play",
           std::string(byLanguage(idioma, "Entrar", "Log in")));
    perLanguage(fondo, "hint", {60, 572, 360, 40}, "text.label.center", "¿Aún no tienes cuenta?",
                "No account yet?");
    paired(root, "bRegistro", {90, 616, 300, 72}, "button.small", "Crear una cuenta",
           "Create an account");
    button(root, "bVolver", kBack, "button.back");
}

void layOutRegistration(Clip& root, std::string_view) {
    graphic(root, "board", {24, 104, 432, 440}, "panel.board");
    auto& fondo = languageGroup(root, "fondo", "Crear una cuenta", "Create an account");
    static const std::array<std::array<const char*, 3>, 4> rows = {{
        {"tUser", "Usuario", "Username"},
        {"tMail", "Correo electrónico", "Email"},
        {"tPass", "Contraseña", "Password"},
        {"tPass2", "Repite la contraseña", "Repeat the password"},
    }};
    for (int i = 0; i < 4; ++i) {
        const float y = 116 + float(i) * 90;
        perLanguage(fondo, std::string("label") + rows[i][0], {52, y, 376, 30}, "text.label",
                    rows[i][1], rows[i][2]);
        auto& f = field(root, rows[i][0], {52, y + 30, 376, 56}, "field.input", true);
        f.masked = i >= 2;
        if (i == 0) f.maxChars = kNameChars;
    }
    field(root, "status_txt", {36, 482, 408, 52}, "text.message");
    paired(root, "bRegistro", {90, 560, 300, 76}, "button.gold", "Registrarse", "Sign up");
    paired(root, "bPrivacidad", {30, 690, 200, 64}, "button.small", "Privacidad", "Privacy");
    paired(root, "bTerminos", {250, 690, 200, 64}, "button.small", "Condiciones", "Terms of use");
    perLanguage(fondo, "legal", {30, 648, 420, 36}, "text.label.center",
                "Al registrarte aceptas las condiciones", "By signing up you accept the terms");
    button(root, "bVolver", kBack, "button.back");
}

}  // namespace gira
