#include <stdexcept>

#include "store/PgStore.h"
#include "store/SqliteStore.h"
#include "store/Store.h"

namespace gira::server {

std::unique_ptr<Store> openStore(const std::string& db) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        return openPgStore(db);
    }
    return openSqliteStore(db);
}

}  // namespace gira::server
