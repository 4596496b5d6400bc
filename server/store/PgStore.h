// The PostgreSQL store (libpq): a pool of connections, each with the statements prepared; every
// operation is one transaction, committed durably.
#pragma once

#include <memory>
#include <string>

#include "store/Store.h"

namespace gira::server {

std::unique_ptr<Store> openPgStore(const std::string& url);

}  // namespace gira::server
