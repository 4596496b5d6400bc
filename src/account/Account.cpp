#include "account/Account.h"

#include "account/Login.h"
#include "account/Registration.h"

namespace gira {

void installAccount(GameShell& shell) {
    installLogin(shell);
    installRegistration(shell);
}

}  // namespace gira
