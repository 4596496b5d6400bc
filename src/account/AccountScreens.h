// How the account screens are laid out: the guest's name entry, the login and the registration.
#pragma once

#include <string_view>

#include "engine/Control.h"

namespace gira {

void layOutGuestLogin(Clip& root, std::string_view idioma);    // "loginSinReg"
void layOutLogin(Clip& root, std::string_view idioma);         // "loginConReg"
void layOutRegistration(Clip& root, std::string_view idioma);  // "registro"

}  // namespace gira
