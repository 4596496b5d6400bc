// The registration screen ("registro"): `validaCampos` tests the form on the device and sends
// `reg`; `controlReg`'s verdict shows its message in `status_txt` and may show the register
// button again.
#pragma once

#include <string>
#include <string_view>

namespace gira {

class ScreenContext;

// Adds the registration screen ("registro": both register buttons lead to `validaCampos`) and
// fills the registration reply hook.
void installRegistration(ScreenContext& shell);

// The form test's verdict: the message of the first failing test in the language, or empty
// when the form passes (an unknown language gets an empty message for a failing test too, so
// `passes` says which).
struct FormVerdict {
    bool passes = false;
    std::string message;
};
FormVerdict validaCampos(std::string_view idioma, const std::string& user, const std::string& mail,
                         const std::string& pass, const std::string& pass2);

}  // namespace gira
