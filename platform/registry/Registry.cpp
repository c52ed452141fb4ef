/*
 * Gives access to hive keys by path and to their typed values, on top of HiveStore. Opening or
 * creating a key resolves its path to an id once, and the RegistryKey then works with that id and
 * its own database connection. Typed reads go through readRaw and check the stored type; typed
 * writes go through writeTyped, which checks access and runs in a transaction. Changes to the hive
 * run in inTransaction, so lookups and the writes that depend on them see the same state.
 */
#include "platform/registry/Registry.h"

#include <cstring>

#include "platform/registry/HiveStore.h"

namespace platform {

using registry_detail::HiveStore;

// The open database behind a key; it closes when the last shared_ptr to it goes.
struct RegistryKey::Hive_ {
    std::unique_ptr<HiveStore> store;
};

namespace {

// Splits at either slash and drops empty parts, so "\Software\\App/" gives "Software" and "App".
// The results are views into path, which must outlive them.
std::vector<std::string_view> keyNames(std::string_view path) {
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Follows the path down from the root, one lookup per name. An empty path gives the root, id 0; on
// NotFound, id holds the last key that was reached.
RegStatus walk(HiveStore& store, std::string_view path, int64_t& id) {
    id = 0;
    for (std::string_view name : keyNames(path)) {
        auto child = store.findChild(id, name);
        if (!child) return RegStatus::NotFound;
        id = *child;
    }
    return RegStatus::Ok;
}

// Runs removal(store, id) on the key at path, in one transaction of a writable hive; the
// hive's root is never removed.
template <typename Removal>
RegStatus removeKey(Hive hive, std::string_view path, Removal&& removal) {
    std::unique_ptr<HiveStore> store;
    // Opened without forWriting, so removing from a hive that does not exist answers NotFound
    // instead of creating it.
    RegStatus status = HiveStore::open(hive, false, store);
    if (status != RegStatus::Ok) return status;
    if (!store->writable()) return RegStatus::AccessDenied;
    // Tests the split names rather than the text, because a path such as "\" also means the root,
    // and removing id 0 would empty the hive.
    if (keyNames(path).empty()) return RegStatus::AccessDenied;
    return store->inTransaction([&] {
        int64_t id;
        // The path is resolved under the write lock, so no other process can remove or recreate
        // the key between lookup and removal.
        RegStatus s = walk(*store, path, id);
        return s == RegStatus::Ok ? removal(*store, id) : s;
    });
}

}  // namespace

RegistryKey::RegistryKey(std::shared_ptr<Hive_> db, int64_t id, std::string path, bool writable)
    : db_(std::move(db)), id_(id), path_(std::move(path)), writable_(writable) {}

RegistryKey::~RegistryKey() = default;

RegStatus RegistryKey::open(Hive hive, std::string_view path, RegAccess access, std::unique_ptr<RegistryKey>& key) {
    auto db = std::make_shared<Hive_>();
    bool wantWrite = access == RegAccess::All;
    RegStatus status = HiveStore::open(hive, false, db->store);
    if (status != RegStatus::Ok) return status;
    // A hive that opened read-only is refused here, before the path is looked up, rather than at
    // the first write.
    if (wantWrite && !db->store->writable()) return RegStatus::AccessDenied;
    int64_t id;
    if ((status = walk(*db->store, path, id)) != RegStatus::Ok) return status;
    // A key opened for reading refuses writes even when the hive itself is writable.
    key.reset(new RegistryKey(std::move(db), id, std::string(path), wantWrite));
    return RegStatus::Ok;
}

RegStatus RegistryKey::create(Hive hive, std::string_view path, std::unique_ptr<RegistryKey>& key) {
    auto db = std::make_shared<Hive_>();
    RegStatus status = HiveStore::open(hive, true, db->store);
    if (status != RegStatus::Ok) return status;
    if (!db->store->writable()) return RegStatus::AccessDenied;
    int64_t id = 0;
    HiveStore& store = *db->store;
    // One transaction covers the whole path, so a failure halfway leaves none of the new keys
    // behind. Keys that exist are reused, and an empty path opens the root.
    status = store.inTransaction([&] {
        for (std::string_view name : keyNames(path)) {
            // id goes in as the parent and comes out as the child, ready to be the parent of the
            // next name.
            RegStatus s = store.createChild(id, name, id);
            if (s != RegStatus::Ok) return s;
        }
        return RegStatus::Ok;
    });
    if (status != RegStatus::Ok) return status;
    key.reset(new RegistryKey(std::move(db), id, std::string(path), true));
    return RegStatus::Ok;
}

RegStatus RegistryKey::remove(Hive hive, std::string_view path) {
    return removeKey(hive, path, [](HiveStore& store, int64_t id) { return store.removeKeyTree(id); });
}

RegStatus RegistryKey::removeIfEmpty(Hive hive, std::string_view path, bool& removed) {
    removed = false;
    return removeKey(hive, path, [&removed](HiveStore& store, int64_t id) {
        // A key that still has values or subkeys is not an error: the answer is Ok and removed
        // stays false.
        if (!store.keyIsEmpty(id)) return RegStatus::Ok;
        RegStatus s = store.removeKeyTree(id);
        removed = s == RegStatus::Ok;
        return s;
    });
}

RegStatus RegistryKey::readRaw(std::string_view name, RegType& type, std::vector<uint8_t>& value) const {
    return db_->store->readValue(id_, name, type, value);
}

RegStatus RegistryKey::readString(std::string_view name, std::string& value) const {
    RegType type;
    std::vector<uint8_t> data;
    RegStatus status = readRaw(name, type, data);
    if (status != RegStatus::Ok) return status;
    if (type != RegType::String) return RegStatus::WrongType;
    // The text ends at the first zero byte, or at the end of the data if there is none: the 4
    // stored bytes of "abc" give 3 characters.
    size_t length = 0;
    while (length < data.size() && data[length] != 0) ++length;
    value.assign(reinterpret_cast<const char*>(data.data()), length);
    return RegStatus::Ok;
}

RegStatus RegistryKey::readDword(std::string_view name, uint32_t& value) const {
    RegType type;
    std::vector<uint8_t> data;
    RegStatus status = readRaw(name, type, data);
    if (status != RegStatus::Ok) return status;
    // The size is checked along with the type, since the next line reads exactly four bytes.
    if (type != RegType::Dword || data.size() != 4) return RegStatus::WrongType;
    value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    return RegStatus::Ok;
}

RegStatus RegistryKey::readBinary(std::string_view name, std::vector<uint8_t>& value) const {
    RegType type;
    std::vector<uint8_t> data;
    RegStatus status = readRaw(name, type, data);
    if (status != RegStatus::Ok) return status;
    if (type != RegType::Binary) return RegStatus::WrongType;
    value = std::move(data);
    return RegStatus::Ok;
}

RegStatus RegistryKey::writeTyped(std::string_view name, RegType type, const void* data, size_t size) {
    if (!writable_) return RegStatus::AccessDenied;
    HiveStore& store = *db_->store;
    return store.inTransaction([&] {
        // Another handle or process may have removed the key since it was opened. The vals table
        // does not check its key ids, so without this test the value would be stored under a key
        // that no longer exists.
        if (!store.keyExists(id_)) return RegStatus::NotFound;
        return store.writeValue(id_, name, type, data, size);
    });
}

RegStatus RegistryKey::writeString(std::string_view name, std::string_view value) {
    std::string stored(value);  // stored with its terminating zero
    // The size includes the zero, so "abc" takes 4 bytes and an empty string takes 1.
    return writeTyped(name, RegType::String, stored.c_str(), stored.size() + 1);
}

RegStatus RegistryKey::writeDword(std::string_view name, uint32_t value) {
    // Lowest byte first whatever the machine's own order, matching readDword: 0x12345678 is stored
    // as 78 56 34 12.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return writeTyped(name, RegType::Dword, bytes, sizeof bytes);
}

RegStatus RegistryKey::writeBinary(std::string_view name, const void* data, size_t size) {
    return writeTyped(name, RegType::Binary, data, size);
}

RegStatus RegistryKey::deleteValue(std::string_view name) {
    if (!writable_) return RegStatus::AccessDenied;
    HiveStore& store = *db_->store;
    // No keyExists check is needed: removing a key also removes its values, so a stale id simply
    // answers NotFound.
    return store.inTransaction([&] { return store.deleteValue(id_, name); });
}

RegStatus RegistryKey::subkeys(std::vector<std::string>& names) const { return db_->store->childNames(id_, names); }

RegStatus RegistryKey::deleteSubkey(std::string_view name) {
    if (!writable_) return RegStatus::AccessDenied;
    // Only direct children can be named. Paths are split at both slashes when keys are created, so
    // no stored name contains one.
    if (name.empty() || name.find_first_of("\\/") != std::string_view::npos) return RegStatus::NotFound;
    HiveStore& store = *db_->store;
    return store.inTransaction([&] {
        auto child = store.findChild(id_, name);
        // Takes the child's whole subtree with it, even when it is not empty.
        return child ? store.removeKeyTree(*child) : RegStatus::NotFound;
    });
}

}  // namespace platform
