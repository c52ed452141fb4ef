// The registry: hierarchical keys holding typed values, one SQLite database per hive.
//
// HKEY_CURRENT_USER lives in $XDG_CONFIG_HOME/tessaly/registry.db (~/.config when unset);
// HKEY_LOCAL_MACHINE in $TESSALY_SYSTEM_DIR/registry.db (/var/lib/tessaly when unset), which a
// normal user cannot write: creating or writing there then fails as it does without
// administrator rights on the original platform. Key paths use "\" (or "/") between names;
// key and value names compare without case. Every write is one transaction, so two processes
// writing at once lose nothing.
//
// A hive held locked by another process is waited for a second at most, then Busy. A hive that
// can be read but not written (its file or folder read-only) still opens for reading. A damaged
// hive is set aside as "registry.db.damaged-YYYYMMDD-HHMMSS" beside it and made again with every
// key and value that could still be read; that, and a damaged hive that cannot be set aside,
// leaves one notice for the user (takeRegistryNotices).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

// Value kinds, numbered as the original platform numbers them.
enum class RegType : uint32_t { String = 1, Binary = 3, Dword = 4 };

// Busy: another process held the hive locked for longer than the wait; trying again may work.
enum class RegStatus { Ok, NotFound, AccessDenied, WrongType, Failed, Busy };

// What happened to damaged hives since the last call, one sentence each for the user; the list
// is emptied, so each event is told once.
std::vector<std::string> takeRegistryNotices();

enum class RegAccess { Read, All };

class RegistryKey {
public:
    // Opens an existing key. Read access works on a hive that cannot be written.
    static RegStatus open(Hive hive, std::string_view path, RegAccess access, std::unique_ptr<RegistryKey>& key);
    // Opens the key, creating it and any missing parents.
    static RegStatus create(Hive hive, std::string_view path, std::unique_ptr<RegistryKey>& key);
    // Removes a key with all its values and subkeys.
    static RegStatus remove(Hive hive, std::string_view path);
    // Removes a key only when it holds no values and no subkeys; removed says whether it did.
    static RegStatus removeIfEmpty(Hive hive, std::string_view path, bool& removed);

    ~RegistryKey();

    RegStatus readString(std::string_view name, std::string& value) const;
    RegStatus readDword(std::string_view name, uint32_t& value) const;
    RegStatus readBinary(std::string_view name, std::vector<uint8_t>& value) const;
    // Any type, as stored bytes (strings with their terminating zero).
    RegStatus readRaw(std::string_view name, RegType& type, std::vector<uint8_t>& value) const;

    RegStatus writeString(std::string_view name, std::string_view value);
    RegStatus writeDword(std::string_view name, uint32_t value);
    RegStatus writeBinary(std::string_view name, const void* data, size_t size);
    RegStatus deleteValue(std::string_view name);

    // Direct subkeys' names in creation order.
    RegStatus subkeys(std::vector<std::string>& names) const;
    // Removes a direct subkey and everything below it.
    RegStatus deleteSubkey(std::string_view name);

    const std::string& path() const { return path_; }

private:
    struct Hive_;
    RegStatus writeTyped(std::string_view name, RegType type, const void* data, size_t size);
    RegistryKey(std::shared_ptr<Hive_> db, int64_t id, std::string path, bool writable);
    std::shared_ptr<Hive_> db_;
    int64_t id_;
    std::string path_;
    bool writable_;
};

}  // namespace platform
