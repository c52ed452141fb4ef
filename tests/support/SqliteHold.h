// Another process holding an SQLite database with BEGIN EXCLUSIVE, as a program in the middle of
// a long write would; optionally switched to a rollback journal first, under which the hold
// stops readers too. Header only: tests that use it link SQLite themselves.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "tests/support/HolderProcess.h"

namespace testsupport {

inline HolderProcess holdExclusively(const std::string& file, bool rollbackJournal = false) {
    auto db = std::make_shared<sqlite3*>(nullptr);
    std::string sql = std::string(rollbackJournal ? "PRAGMA journal_mode=DELETE; " : "") +
                      "BEGIN EXCLUSIVE; DELETE FROM vals WHERE name = 'nothing'";
    return HolderProcess(
        [db, file, sql] {
            return sqlite3_open(file.c_str(), db.get()) == SQLITE_OK &&
                   sqlite3_exec(*db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        },
        [db] {
            bool ok = sqlite3_exec(*db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(*db);
            return ok;
        });
}

}  // namespace testsupport
