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

class HiveStore {
public:
    // Opens the hive. forWriting creates the folder and file when missing; without it a
    // missing hive opens nothing. A hive that cannot be written opens read-only.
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
        if (!exec("BEGIN IMMEDIATE")) return RegStatus::Failed;
        RegStatus status = fn();
        if (!exec(status == RegStatus::Ok ? "COMMIT" : "ROLLBACK")) return RegStatus::Failed;
        return status;
    }

private:
    HiveStore(sqlite3* db, bool writable) : db_(db), writable_(writable) {}
    bool exec(const char* sql);
    bool ensureSchema();
    bool tuneJournal(Hive hive);
    sqlite3* db_;
    bool writable_;
};

}  // namespace platform::registry_detail
