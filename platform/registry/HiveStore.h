// One hive's database: where it lives, opening it, and the few statements the keys need.
// Internal to the registry layer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace platform::registry_detail {

// Folder and file of a hive's database, from the environment.
std::string hiveFile(Hive hive);

// How long an open or a write waits for another process's lock before answering Busy.
inline constexpr int kBusyWaitMilliseconds = 1000;

// The registry's answer for an SQLite result code.
RegStatus statusOf(int sqliteResult);

// Adds a sentence to the notices takeRegistryNotices hands out.
void addRegistryNotice(std::string notice);

// Keeps a damaged hive file aside (under a dated name, its log with it) and puts a new one in
// its place holding every key and value that could still be read. Runs under a lock on the
// hive's folder and checks again under it, so two processes repair once. Answers Ok when the
// file at `file` is sound afterwards.
RegStatus repairDamagedHive(const std::string& file, Hive hive);

// A copy of a hive file and its log in a private temporary folder, removed with the object.
class PrivateHiveCopy {
public:
    // Null when the copy cannot be made.
    static std::unique_ptr<PrivateHiveCopy> make(const std::string& file);
    ~PrivateHiveCopy();
    PrivateHiveCopy(const PrivateHiveCopy&) = delete;
    PrivateHiveCopy& operator=(const PrivateHiveCopy&) = delete;
    const std::string& file() const { return file_; }

private:
    PrivateHiveCopy(std::string folder, std::string file) : folder_(std::move(folder)), file_(std::move(file)) {}
    std::string folder_;
    std::string file_;
};

class HiveStore {
public:
    // Opens the hive. forWriting creates the folder and file when missing; without it a
    // missing hive opens nothing. A hive that cannot be written opens read-only; when its
    // write-ahead log cannot be shared there, from a private copy of the file and its log. A damaged hive is repaired
    // first when it can be written, else the open fails; a locked one answers Busy.
    static RegStatus open(Hive hive, bool forWriting, std::unique_ptr<HiveStore>& store);
    ~HiveStore();

    bool writable() const { return writable_; }

    // Key ids: 0 is the hive's root. Missing keys give nullopt.
    std::optional<int64_t> findChild(int64_t parent, std::string_view name);
    RegStatus createChild(int64_t parent, std::string_view name, int64_t& id);
    bool keyExists(int64_t id);
    // No values and no subkeys.
    bool keyIsEmpty(int64_t id);
    RegStatus removeKeyTree(int64_t id);
    RegStatus childNames(int64_t parent, std::vector<std::string>& names);

    RegStatus readValue(int64_t key, std::string_view name, RegType& type, std::vector<uint8_t>& data);
    RegStatus writeValue(int64_t key, std::string_view name, RegType type, const void* data, size_t size);
    RegStatus deleteValue(int64_t key, std::string_view name);

    // Runs fn inside one write transaction; rolls back when it does not answer Ok.
    template <class Fn>
    RegStatus inTransaction(Fn&& fn) {
        if (int rc = exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) return statusOf(rc);
        RegStatus status = fn();
        if (int rc = exec(status == RegStatus::Ok ? "COMMIT" : "ROLLBACK"); rc != SQLITE_OK) {
            exec("ROLLBACK");
            return statusOf(rc);
        }
        return status;
    }

    // Writes what the write-ahead log holds back into the main file and empties the log.
    RegStatus foldLogIntoFile() { return statusOf(exec("PRAGMA wal_checkpoint(TRUNCATE)")); }

    // Every key and value of `from` that can be read, copied into this hive; how many of each.
    RegStatus copyReadableRows(sqlite3* from, size_t& keys, size_t& values);

    // Opens one hive file as it is, checked and made ready (journal and schema); damaged says
    // whether it failed because the file is damaged.
    static RegStatus openFile(const std::string& file, Hive hive, bool canWrite, std::unique_ptr<HiveStore>& store,
                              bool& damaged);

private:
    HiveStore(sqlite3* db, bool writable, std::unique_ptr<PrivateHiveCopy> copy)
        : copy_(std::move(copy)), db_(db), writable_(writable) {}
    int exec(const char* sql);
    int ensureSchema();
    int tuneJournal(Hive hive);
    std::unique_ptr<PrivateHiveCopy> copy_;  // what db_ reads, when not the hive itself; outlives db_
    sqlite3* db_;
    bool writable_;
};

}  // namespace platform::registry_detail
