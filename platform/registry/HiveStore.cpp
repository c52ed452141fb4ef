/*
 * Stores a tree of keys and their values in one SQLite database per hive. open finds the file,
 * decides between read-write and read-only, and for a writable hive sets the journal mode and
 * creates the tables before handing out the store. Keys are rows that point to their parent's id,
 * with 0 as a root that has no row, and values hang on a key id. The methods run one or two short
 * statements through Statement and turn SQLite's codes into RegStatus; grouping them into a
 * transaction is left to the caller.
 */
#include "platform/registry/HiveStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::registry_detail {
namespace {

// A prepared statement that finalises itself.
class Statement {
public:
    // A failed prepare leaves stmt_ null. Binding then does nothing, step answers SQLITE_ERROR and
    // finalising null is harmless, so callers may check ok() or just the result of step.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer need not outlive
        // this call. Parameters count from 1, result columns from 0.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int i, const void* data, size_t size) {
        // A null pointer would bind NULL, which the data column's NOT NULL refuses; the "" makes
        // empty data a blob of length zero.
        sqlite3_bind_blob(stmt_, i, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    // SQLite returns a null pointer for a zero-length blob, so an empty stored value comes back as
    // an empty vector.
    std::vector<uint8_t> blob(int col) {
        auto p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(stmt_, col)) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// Creates the prefix before each slash and then the whole path: "/a/b" makes "/a", then "/a/b". A
// part that already exists is fine; any other error stops the walk.
bool makeFolders(const std::string& folder) {
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            std::string part = folder.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// For statements that return no rows. One that failed to prepare also ends up as Failed, so
// writers need no ok() check.
RegStatus stepDone(Statement& s) { return s.step() == SQLITE_DONE ? RegStatus::Ok : RegStatus::Failed; }

}  // namespace

std::string hiveFile(Hive hive) {
    if (hive == Hive::LocalMachine) return envOr("TESSALY_SYSTEM_DIR", "/var/lib/tessaly") + "/registry.db";
    std::string config = envOr("XDG_CONFIG_HOME", envOr("HOME", "/tmp") + "/.config");
    return config + "/tessaly/registry.db";
}

RegStatus HiveStore::open(Hive hive, bool forWriting, std::unique_ptr<HiveStore>& store) {
    std::string file = hiveFile(hive);
    bool exists = access(file.c_str(), F_OK) == 0;
    if (!exists && !forWriting) return RegStatus::NotFound;
    if (!exists) {
        std::string folder = file.substr(0, file.rfind('/'));
        if (!makeFolders(folder) || access(folder.c_str(), W_OK) != 0) return RegStatus::AccessDenied;
    }
    // The folder must be writable as well, because SQLite creates its journal or log files beside
    // the database.
    bool canWrite =
        exists ? access(file.c_str(), W_OK) == 0 && access(file.substr(0, file.rfind('/')).c_str(), W_OK) == 0 : true;
    int flags = canWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite can return a handle even when opening fails, and it has to be closed.
        sqlite3_close(db);
        return canWrite ? RegStatus::Failed : RegStatus::AccessDenied;
    }
    sqlite3_busy_timeout(db, 10000);
    // From here the store owns the handle, so resetting it on a failure below also closes the
    // database.
    store.reset(new HiveStore(db, canWrite));
    if (canWrite && !store->tuneJournal(hive)) {
        store.reset();
        return RegStatus::Failed;
    }
    if (canWrite && !store->ensureSchema()) {
        store.reset();
        return RegStatus::Failed;
    }
    return RegStatus::Ok;
}

HiveStore::~HiveStore() { sqlite3_close(db_); }

bool HiveStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool HiveStore::tuneJournal(Hive hive) {
    // The user's hive is written often (an install writes dozens of values) and only by its
    // owner: a write-ahead log without a flush per commit keeps each write atomic and cheap.
    // The machine hive keeps a rollback journal, which lets readers without write rights open it.
    // Most opens are short (one value read or written), so closing must not flush the log
    // back each time; SQLite folds it in by itself once it grows.
    if (hive == Hive::LocalMachine) return true;
    int off = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off);
    // With a write-ahead log, NORMAL may lose the latest commits on a power cut but keeps the
    // database consistent.
    return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL");
}

// Runs at each writable open and changes nothing once the tables exist. NOCASE makes names match
// without case for ASCII letters. The uniqueness rules carry the writes: createChild relies on
// (parent, name) and writeValue on (key, name).
bool HiveStore::ensureSchema() {
    return exec(
        "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
        "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
        " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name));");
}

std::optional<int64_t> HiveStore::findChild(int64_t parent, std::string_view name) {
    Statement s(db_, "SELECT id FROM keys WHERE parent = ? AND name = ?");
    if (!s.ok()) return std::nullopt;
    s.bind(1, parent).bind(2, name);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return s.integer(0);
}

// An existing key makes the insert a no-op, which gives no new row id, so the id is looked up
// afterwards in both cases. Creating "SOFT" beside "Soft" returns the old id and keeps the old
// spelling. parent is taken by value, so a caller may pass the same variable as parent and id.
RegStatus HiveStore::createChild(int64_t parent, std::string_view name, int64_t& id) {
    Statement s(db_, "INSERT OR IGNORE INTO keys(parent, name) VALUES(?, ?)");
    s.bind(1, parent).bind(2, name);
    if (stepDone(s) != RegStatus::Ok) return RegStatus::Failed;
    auto found = findChild(parent, name);
    if (!found) return RegStatus::Failed;
    id = *found;
    return RegStatus::Ok;
}

bool HiveStore::keyExists(int64_t id) {
    if (id == 0) return true;
    Statement s(db_, "SELECT 1 FROM keys WHERE id = ?");
    s.bind(1, id);
    return s.step() == SQLITE_ROW;
}

// Only a query that finishes without a row means empty; an error answers false, so a failed check
// does not lead to a removal.
bool HiveStore::keyIsEmpty(int64_t id) {
    Statement s(db_, "SELECT 1 FROM keys WHERE parent = ?1 UNION ALL SELECT 1 FROM vals WHERE key = ?1 LIMIT 1");
    if (!s.ok()) return false;
    s.bind(1, id);
    return s.step() == SQLITE_DONE;
}

// Deletes the key and everything below it. Values go first because the tree is found through the
// keys rows: once those are gone, only the starting id would be left to match. The two deletes
// belong in one transaction, and id 0 would select the whole hive.
RegStatus HiveStore::removeKeyTree(int64_t id) {
    const char* tree =
        "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) ";
    Statement values(db_, (std::string(tree) + "DELETE FROM vals WHERE key IN (SELECT id FROM tree)").c_str());
    values.bind(1, id);
    if (stepDone(values) != RegStatus::Ok) return RegStatus::Failed;
    Statement keys(db_, (std::string(tree) + "DELETE FROM keys WHERE id IN (SELECT id FROM tree)").c_str());
    keys.bind(1, id);
    return stepDone(keys);
}

RegStatus HiveStore::childNames(int64_t parent, std::vector<std::string>& names) {
    Statement s(db_, "SELECT name FROM keys WHERE parent = ? ORDER BY id");
    if (!s.ok()) return RegStatus::Failed;
    s.bind(1, parent);
    names.clear();
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) names.push_back(s.text(0));
    return rc == SQLITE_DONE ? RegStatus::Ok : RegStatus::Failed;
}

RegStatus HiveStore::readValue(int64_t key, std::string_view name, RegType& type, std::vector<uint8_t>& data) {
    Statement s(db_, "SELECT type, data FROM vals WHERE key = ? AND name = ?");
    if (!s.ok()) return RegStatus::Failed;
    s.bind(1, key).bind(2, name);
    if (s.step() != SQLITE_ROW) return RegStatus::NotFound;
    type = static_cast<RegType>(s.integer(0));
    data = s.blob(1);
    return RegStatus::Ok;
}

// REPLACE drops the row whose name matches without case and inserts a new one, so type, data and
// spelling all become those of the latest write.
RegStatus HiveStore::writeValue(int64_t key, std::string_view name, RegType type, const void* data, size_t size) {
    Statement s(db_, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)");
    s.bind(1, key).bind(2, name).bind(3, static_cast<int64_t>(type)).bindBlob(4, data, size);
    return stepDone(s);
}

RegStatus HiveStore::deleteValue(int64_t key, std::string_view name) {
    Statement s(db_, "DELETE FROM vals WHERE key = ? AND name = ?");
    s.bind(1, key).bind(2, name);
    if (stepDone(s) != RegStatus::Ok) return RegStatus::Failed;
    // A DELETE that matches nothing still succeeds, so the count of changed rows tells a missing
    // value apart.
    return sqlite3_changes(db_) ? RegStatus::Ok : RegStatus::NotFound;
}

}  // namespace platform::registry_detail
