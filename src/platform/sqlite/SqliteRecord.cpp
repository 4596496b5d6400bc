#include "platform/sqlite/SqliteRecord.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/ValueJson.h"

namespace gira {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS record ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  value TEXT NOT NULL"
    ") WITHOUT ROWID";

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
}  // namespace

SqliteRecord::SqliteRecord(std::string path, DebugLog& log) : path_(std::move(path)), log_(log) {
    if (openAt(path_, Access::ReadWrite)) {
        // The system may have opened a write-protected file for reading only.
        if (sqlite3_db_readonly(db_, "main") == 1) continueInMemory("cannot be written");
        return;
    }
    std::error_code ec;
    if (fs::exists(path_, ec)) {
        // A sound record that cannot be written is played from, not set aside.
        if (openAt(path_, Access::ReadOnly) && continueInMemory("cannot be written")) return;
        moveAside("not a readable record database");
        if (openAt(path_, Access::ReadWrite)) return;
    }
    // No file can be kept here (the folder cannot be made or written): this run plays on a
    // record in memory, as on a first launch, and keeps nothing.
    log_.notice("record: cannot open " + path_ + "; progress is not saved");
    inMemory_ = openAt(":memory:", Access::ReadWrite);
}

SqliteRecord::~SqliteRecord() {
    close();
}

void SqliteRecord::close() {
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteRecord::openAt(const std::string& where, Access access) {
    close();
    const bool inMemory = where == ":memory:";
    const bool readOnly = access == Access::ReadOnly;
    std::error_code ec;
    const fs::path parent = fs::path(where).parent_path();
    if (!inMemory && !readOnly && !parent.empty()) fs::create_directories(parent, ec);
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(where.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // A damaged file fails here: the header, the journal mode switch or the integrity check.
    bool ok = inMemory || readOnly ||
              (exec(db_, "PRAGMA journal_mode=WAL") && exec(db_, "PRAGMA synchronous=FULL"));
    if (ok) {
        sqlite3_stmt* check = nullptr;
        ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
             sqlite3_step(check) == SQLITE_ROW &&
             std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
    }
    ok = ok && (readOnly || exec(db_, kSchema));
    if (ok) {
        // The table must have exactly our shape.
        sqlite3_stmt* probe = nullptr;
        ok = sqlite3_prepare_v2(db_, "SELECT key, value FROM record LIMIT 1", -1, &probe,
                                nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
    }
    if (!ok) close();
    return ok;
}

bool SqliteRecord::continueInMemory(const std::string& why) {
    sqlite3* memory = nullptr;
    if (sqlite3_open(":memory:", &memory) != SQLITE_OK) {
        sqlite3_close(memory);
        return false;
    }
    sqlite3_backup* copy = sqlite3_backup_init(memory, "main", db_, "main");
    const bool copied = copy != nullptr && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
    sqlite3_backup_finish(copy);
    if (!copied) {
        sqlite3_close(memory);
        return false;
    }
    close();
    db_ = memory;
    inMemory_ = true;
    log_.notice("record: " + path_ + " " + why +
                "; this run goes on with a copy in memory and its progress is not saved");
    return true;
}

void SqliteRecord::moveAside(const std::string& why) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::error_code ec;
    std::string target;
    for (int n = 0;; ++n) {
        target = path_ + ".damaged-" + std::to_string(stamp);
        if (n > 0) {
            target += '-';
            target += std::to_string(n);
        }
        if (!fs::exists(target, ec)) break;
    }
    fs::rename(path_, target, ec);
    if (ec) {
        log_.notice("record: " + path_ + " is unreadable (" + why +
                    ") and could not be moved aside: " + ec.message());
        return;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (fs::exists(path_ + suffix, ec)) fs::rename(path_ + suffix, target + suffix, ec);
    }
    movedAside_ = target;
    log_.notice("record: " + path_ + " was unreadable (" + why + "); moved aside to " + target +
                "; starting a fresh record");
}

std::optional<Value> SqliteRecord::get(const std::string& key) const {
    if (db_ == nullptr) return std::nullopt;
    if (const Value* pending = batch_.find(key)) return *pending;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM record WHERE key = ?1", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        return std::nullopt;
    }
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<Value> result;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const int n = sqlite3_column_bytes(stmt, 0);
        if (text != nullptr) result = fromJson(std::string_view(text, static_cast<std::size_t>(n)));
        if (!result) log_.notice("record: the value under \"" + key + "\" is unreadable; ignored");
    }
    sqlite3_finalize(stmt);
    return result;
}

bool SqliteRecord::put(const std::string& key, const Value& value) {
    if (db_ == nullptr) return false;
    if (batch_.hold(key, value)) return true;
    return storeAll({{key, value}});
}

bool SqliteRecord::commit() {
    return batch_.commitWith(
        [this](const BatchedPuts::Puts& puts) { return db_ != nullptr && storeAll(puts); });
}

bool SqliteRecord::storeAll(const BatchedPuts::Puts& puts) {
    const std::string problem = transaction(puts);
    if (problem.empty()) return true;
    // The file stopped taking writes (full disk, write protection, another program holding
    // it): the transaction left it as it was, and the run goes on in memory from there, this
    // action included, so that what the player earns still shows.
    if (inMemory_ || !continueInMemory("cannot be written (" + problem + ")")) {
        log_.notice("record: write of \"" + puts.begin()->first + "\"" +
                    (puts.size() > 1 ? " and " + std::to_string(puts.size() - 1) + " more" : "") +
                    " failed: " + problem);
        return false;
    }
    return transaction(puts).empty();
}

std::string SqliteRecord::transaction(const BatchedPuts::Puts& puts) {
    // IMMEDIATE takes the write lock first, so a busy file fails before anything is written.
    bool ok = exec(db_, "BEGIN IMMEDIATE");
    for (auto it = puts.begin(); ok && it != puts.end(); ++it) ok = store(it->first, it->second);
    // Synced before COMMIT returns (synchronous=FULL).
    if (ok && exec(db_, "COMMIT")) return {};
    std::string problem = sqlite3_errmsg(db_);
    if (sqlite3_get_autocommit(db_) == 0) exec(db_, "ROLLBACK");
    return problem;
}

bool SqliteRecord::store(const std::string& key, const Value& value) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO record(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        return false;
    }
    const std::string json = toJson(value);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

}  // namespace gira
