// The PostgreSQL store (libpq): reads on a pool of connections, each with the statements
// prepared; writes gathered by a few writer threads, each committing many players' writes in
// one durable transaction, every write answered once its transaction has committed.
#pragma once

#include <memory>
#include <string>

#include "store/Store.h"

namespace gira::server {

std::unique_ptr<Store> openPgStore(const std::string& url);

}  // namespace gira::server
