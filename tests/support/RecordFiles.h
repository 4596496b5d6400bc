// Test helpers for the SQLite record's file: a fresh folder per test, and another program that
// has the file open (a user's tool, a second copy of the game).
#pragma once

#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gira::testing {

// A new, empty folder record-NAME-PID under GIRA_TEST_TMP (or the system's temporary folder);
// what an earlier run left there is removed first.
inline std::filesystem::path freshRecordDir(const std::string& name) {
    const char* base = std::getenv("GIRA_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(base != nullptr ? base
                                              : std::filesystem::temp_directory_path().string()) /
        ("record-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Another connection to the file at `path`, closed (its transaction rolled back) on destruction.
class OtherProgram {
  public:
    explicit OtherProgram(const std::string& path)
        : open_(sqlite3_open(path.c_str(), &db_) == SQLITE_OK) {}
    ~OtherProgram() {
        letGo();
        sqlite3_close(db_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool open() const { return open_; }
    // True when `sql` ran without error.
    bool run(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Takes the file's write lock and keeps it, as a program in the middle of a transaction.
    bool holdWrites() {
        holding_ = run("BEGIN IMMEDIATE");
        return holding_;
    }
    void letGo() {
        if (holding_) run("ROLLBACK");
        holding_ = false;
    }
    // What the record table holds, as "key=value key=value".
    std::string rows() {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "SELECT group_concat(key || '=' || value, ' ') FROM record", -1,
                           &stmt, nullptr);
        std::string out;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
    bool open_ = false;
    bool holding_ = false;
};

}  // namespace gira::testing
