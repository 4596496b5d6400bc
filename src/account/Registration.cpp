#include "account/Registration.h"

#include "account/AccountScreens.h"
#include "protocol/EmailPattern.h"
#include "shell/ScreenBinding.h"
#include "shell/ScreenContext.h"
#include "shell/Texts.h"

namespace gira {

namespace {

void say(Control& root, std::string_view text) {
    setText(root, "status_txt", std::string(text));
}

// The register button of the current language.
Control* registerButton(ScreenContext& shell) {
    const std::string& idioma = shell.getIdioma();
    if (idioma == "ES") return shell.screen().find("bRegistro");
    if (idioma == "EN") return shell.screen().find("bRegistroEN");
    return nullptr;
}

void submit(ScreenContext& shell) {
    Clip& root = shell.screen();
    const std::string user = fieldText(root, "tUser");
    const std::string mail = fieldText(root, "tMail");
    const std::string pass = fieldText(root, "tPass");
    const FormVerdict verdict =
        validaCampos(shell.getIdioma(), user, mail, pass, fieldText(root, "tPass2"));
    if (!verdict.passes) {
        say(root, verdict.message);
        return;
    }
    // status_txt keeps what it shows until the reply.
    if (Control* button = registerButton(shell)) button->visible = false;
    // A reply speaks only to the screen entry that sent it: a later entry has its own form and
    // its button shown again by the set-up.
    shell.server().reg(user, pass, mail, shell.forThisScreen([&shell](const form::Values& reply) {
        shell.replies().controlReg(reply);
    }));
}

void controlReg(ScreenContext& shell, RegistrationReply reply) {
    if (shell.screenId() != screen::kRegistro) return;
    const std::string& idioma = shell.getIdioma();
    Control& root = shell.screen();
    switch (reply) {
        case RegistrationReply::Ok:
            say(root, inLanguage(idioma, "Registro completado, ya puedes logarte",
                                 "Register completed, you can log in now"));
            break;
        case RegistrationReply::Error:
            if (Control* button = registerButton(shell)) button->visible = true;
            say(root, inLanguage(idioma, "Error subiendo los datos al servidor",
                                 "Error in saving submitted data"));
            break;
        case RegistrationReply::UserUsado:
            if (Control* button = registerButton(shell)) button->visible = true;
            say(root, inLanguage(idioma, "Nombre de usuario y/o Email no disponible",
                                 "Username and/or Email already in use"));
            break;
        case RegistrationReply::Other:
            break;  // no message; the button stays hidden until the screen is entered again
    }
}

}  // namespace

FormVerdict validaCampos(std::string_view idioma, const std::string& user, const std::string& mail,
                         const std::string& pass, const std::string& pass2) {
    if (!matchesEmailPattern(mail)) {
        return {false, std::string(inLanguage(idioma, "Correo inválido", "Invalid email"))};
    }
    if (pass != pass2) {
        return {false, std::string(inLanguage(idioma, "Las contraseñas no coinciden",
                                              "Passwords are not the same"))};
    }
    if (pass.empty() || user.empty() || pass2.empty()) {
        return {false, std::string(inLanguage(idioma, "Todos los datos son necesarios",
                                              "All fields are required"))};
    }
    return {true, {}};
}

void installRegistration(ScreenContext& shell) {
    shell.addScreen({.id = screen::kRegistro,
                     .back = screen::kLoginConReg,
                     .what = "account registration",
                     .layout = layOutRegistration,
                     .setUp = [&shell](Clip& root) {
                         const std::string& idioma = shell.getIdioma();
                         showLanguage(root, "fondo", idioma);
                         // Both register buttons lead to `validaCampos`.
                         setVisible(root, "bRegistro", idioma == "ES");
                         setVisible(root, "bRegistroEN", idioma == "EN");
                         const std::string site = shell.settings().get("web.site");
                         pairButtons(root, "bPrivacidad", idioma, "gotoPrivacity", [&shell, site] {
                             shell.browser().open(site + "privacy.php");
                         });
                         pairButtons(root, "bTerminos", idioma, "gotoTerms", [&shell, site] {
                             shell.browser().open(site + "terms_of_use.php");
                         });
                         bindTap(root, "bRegistro", "validaCampos", [&shell] { submit(shell); });
                         bindTap(root, "bRegistroEN", "validaCampos", [&shell] { submit(shell); });
                     }});
    shell.replies().hooks().onRegistration = [&shell](RegistrationReply reply) {
        controlReg(shell, reply);
    };
}

}  // namespace gira
