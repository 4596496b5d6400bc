#include "store/PgStore.h"

#include <stdexcept>

namespace gira::server {

std::unique_ptr<Store> openPgStore(const std::string&) {
    throw std::runtime_error("postgresql: not yet");
}

}  // namespace gira::server
