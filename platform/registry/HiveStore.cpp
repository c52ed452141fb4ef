/*
 * Opens a hive's SQLite database and runs the statements behind its keys and values. open picks
 * the file and decides whether it can be written; openFile has openChecked test it before setting
 * the journal and making the tables. A damaged file that can be written goes to repairDamagedHive,
 * which itself uses openFile and copyReadableRows, and is then opened anew. The row methods share
 * the handle db_ and begin no transaction of their own, so a caller whose steps must succeed or
 * fail together wraps them in inTransaction.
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
    // When the SQL cannot be prepared stmt_ stays null: binds then have no effect, finalising is
    // harmless and step answers SQLITE_ERROR, so a caller that skips ok() still sees the failure.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, as the text may be gone before step:
        // copyReadableRows binds the temporary string that text(2) returns.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int i, const void* data, size_t size) {
        // A null pointer would bind NULL, which the NOT NULL data column refuses, and an empty
        // vector's data() may be null; "" binds a blob of length 0 instead.
        sqlite3_bind_blob(stmt_, i, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::vector<uint8_t> blob(int col) {
        // SQLite gives a null pointer for a blob of length 0 too, so an empty value comes back as
        // an empty vector.
        auto p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(stmt_, col)) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A variable set to nothing counts as unset, so an empty XDG_CONFIG_HOME still falls back to the
// folder under HOME.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

bool makeFolders(const std::string& folder) {
    // Starting at 1 skips the leading slash. "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4,
    // parents first; a folder that is already there is passed over.
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            std::string part = folder.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// For statements that give no rows. A lock also ends as Failed here; Busy comes from
// inTransaction, whose BEGIN IMMEDIATE takes the write lock before fn runs.
RegStatus stepDone(Statement& s) { return s.step() == SQLITE_DONE ? RegStatus::Ok : RegStatus::Failed; }

}  // namespace

std::string hiveFile(Hive hive) {
    if (hive == Hive::LocalMachine) return envOr("TESSALY_SYSTEM_DIR", "/var/lib/tessaly") + "/registry.db";
    std::string config = envOr("XDG_CONFIG_HOME", envOr("HOME", "/tmp") + "/.config");
    return config + "/tessaly/registry.db";
}

RegStatus statusOf(int sqliteResult) {
    // The low byte is the primary code, so extended codes land in the same cases:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (sqliteResult & 0xff) {
    case SQLITE_OK: return RegStatus::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return RegStatus::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM: return RegStatus::AccessDenied;
    default: return RegStatus::Failed;
    }
}

namespace {

// Damaged alone leads to a repair or a damage notice; Unreadable makes openChecked try a private
// copy when the hive is read-only.
enum class Health { Sound, Busy, Damaged, Unreadable };

// One short pass over every page: a file that is no database, or whose pages do not hang
// together, is damaged; a lock held past the wait is only busy.
Health checkHealth(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    // SQLite puts off reading the file when it opens it, so a file that is no database may first
    // show here; a code from a failed prepare reaches the switch below just as one from the step
    // does.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    std::string answer;
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) answer = p;
    // The answer was copied out first because its text belongs to the statement and goes with it.
    sqlite3_finalize(stmt);
    if (rc == SQLITE_ROW) return answer == "ok" ? Health::Sound : Health::Damaged;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Health::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Health::Damaged;
    default: return Health::Unreadable;
    }
}

sqlite3* openDatabase(const std::string& name, int flags) {
    sqlite3* db = nullptr;
    // A failed open can still hand back a handle that has to be closed; closing a null one does
    // nothing.
    if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // Set before checkHealth runs, so the check too waits for another process's lock.
    sqlite3_busy_timeout(db, kBusyWaitMilliseconds);
    return db;
}

// Opens file and checks it; db is the sound handle, else null with the reason in health. A
// read-only hive whose log cannot be opened in place is read from a private copy.
sqlite3* openChecked(const std::string& file, bool canWrite, Health& health, std::unique_ptr<PrivateHiveCopy>& copy) {
    int flags = canWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    sqlite3* db = openDatabase(file, flags);
    health = db ? checkHealth(db) : Health::Unreadable;
    // Busy and Damaged are left as they are: a copy would not end a lock that may soon pass, nor
    // mend broken pages.
    if (health == Health::Unreadable && !canWrite && (copy = PrivateHiveCopy::make(file))) {
        sqlite3_close(db);
        db = openDatabase(copy->file(), SQLITE_OPEN_READONLY);
        health = db ? checkHealth(db) : Health::Unreadable;
    }
    if (health == Health::Sound) return db;
    // The handle is closed before the copy goes, as it may have files open in the copy's folder.
    sqlite3_close(db);
    copy.reset();
    return nullptr;
}

// The sentence is the same each time for one file, which lets addRegistryNotice drop the repeats
// when a damaged hive is opened again and again.
std::string damagedNotice(const std::string& file) {
    return "The registry file " + file +
           " is damaged and cannot be repaired, as it cannot be written; the settings it holds cannot be read.";
}

}  // namespace

RegStatus HiveStore::openFile(const std::string& file, Hive hive, bool canWrite, std::unique_ptr<HiveStore>& store,
                              bool& damaged) {
    Health health;
    std::unique_ptr<PrivateHiveCopy> copy;
    sqlite3* db = openChecked(file, canWrite, health, copy);
    damaged = health == Health::Damaged;
    if (!db) {
        if (health == Health::Busy) return RegStatus::Busy;
        return canWrite ? RegStatus::Failed : RegStatus::AccessDenied;
    }
    // From here the store owns the handle and the copy, so the reset below closes both when a
    // later step fails.
    store.reset(new HiveStore(db, canWrite, std::move(copy)));
    // The journal mode comes before the schema, so a new user hive's tables are already written
    // through the log. That is why a rebuilt hive needs foldLogIntoFile before its main file is
    // whole.
    int rc = canWrite ? store->tuneJournal(hive) : SQLITE_OK;
    if (rc == SQLITE_OK && canWrite) rc = store->ensureSchema();
    if (rc != SQLITE_OK) store.reset();
    return statusOf(rc);
}

RegStatus HiveStore::open(Hive hive, bool forWriting, std::unique_ptr<HiveStore>& store) {
    std::string file = hiveFile(hive);
    bool exists = access(file.c_str(), F_OK) == 0;
    if (!exists && !forWriting) return RegStatus::NotFound;
    std::string folder = file.substr(0, file.rfind('/'));
    if (!exists && (!makeFolders(folder) || access(folder.c_str(), W_OK) != 0)) return RegStatus::AccessDenied;
    // The folder counts as well as the file, because SQLite creates its journal or log beside the
    // database. A missing file has just had its folder checked. An existing one that fails the
    // test opens read-only even with forWriting; writable() tells the caller.
    bool canWrite = !exists || (access(file.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK) == 0);
    bool damaged = false;
    RegStatus status = openFile(file, hive, canWrite, store, damaged);
    if (!damaged) return status;
    if (!canWrite) {
        addRegistryNotice(damagedNotice(file));
        return RegStatus::Failed;
    }
    if ((status = repairDamagedHive(file, hive)) != RegStatus::Ok) return status;
    // The repair put another file under this name, so it is opened afresh. Repair is tried once
    // per call; whatever this second open answers is final.
    return openFile(file, hive, canWrite, store, damaged);
}

// The body runs before the members are destroyed, so the handle is closed before copy_ removes the
// folder it reads from.
HiveStore::~HiveStore() { sqlite3_close(db_); }

int HiveStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

int HiveStore::tuneJournal(Hive hive) {
    // The user's hive is written often (an install writes dozens of values) and only by its
    // owner: a write-ahead log without a flush per commit keeps each write atomic and cheap.
    // The machine hive keeps a rollback journal, which lets readers without write rights open it.
    // Most opens are short (one value read or written), so closing must not flush the log
    // back each time; SQLite folds it in by itself once it grows.
    if (hive == Hive::LocalMachine) return SQLITE_OK;
    // Receives the setting as it stands after the call and is not read; the 1 passed below is what
    // turns checkpoints on close off.
    int off = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off);
    // WAL mode is recorded in the database file, but synchronous belongs to the connection and has
    // to be set at each open.
    int rc = exec("PRAGMA journal_mode=WAL");
    return rc == SQLITE_OK ? exec("PRAGMA synchronous=NORMAL") : rc;
}

// NOCASE in both unique constraints makes "Software" and "SOFTWARE" one name. No foreign key ties
// vals to keys, so removeKeyTree clears both. Existing tables stay as they are: a column changed
// here would not reach hives already made.
int HiveStore::ensureSchema() {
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

// An existing child is left alone, keeping its id and spelling. The id is looked up because an
// ignored insert does not set SQLite's last row id.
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
    // The root has no row of its own; it exists only as the parent 0 of the top keys.
    if (id == 0) return true;
    Statement s(db_, "SELECT 1 FROM keys WHERE id = ?");
    s.bind(1, id);
    return s.step() == SQLITE_ROW;
}

bool HiveStore::keyIsEmpty(int64_t id) {
    Statement s(db_, "SELECT 1 FROM keys WHERE parent = ?1 UNION ALL SELECT 1 FROM vals WHERE key = ?1 LIMIT 1");
    if (!s.ok()) return false;
    s.bind(1, id);
    // Only a finished query without a row means empty; an error counts as not empty.
    return s.step() == SQLITE_DONE;
}

// Values go first, since the tree is found through the keys: with those gone, the values of deeper
// keys could no longer be reached. These are two separate statements, so only a surrounding
// transaction makes them one step.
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

// Ids are copied unchanged, so parent links and the values' key numbers still fit. A read error
// merely ends its loop, while a failed write rolls back the whole copy.
RegStatus HiveStore::copyReadableRows(sqlite3* from, size_t& keys, size_t& values) {
    keys = values = 0;
    return inTransaction([&] {
        // Rows are taken until the first that cannot be read; a table that cannot be read at
        // all gives nothing.
        Statement readKeys(from, "SELECT id, parent, name FROM keys");
        while (readKeys.step() == SQLITE_ROW) {
            Statement insert(db_, "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(?, ?, ?)");
            insert.bind(1, readKeys.integer(0)).bind(2, readKeys.integer(1)).bind(3, readKeys.text(2));
            if (stepDone(insert) != RegStatus::Ok) return RegStatus::Failed;
            // A row ignored because its id, or its parent and name, is already there changes
            // nothing and is not counted.
            keys += sqlite3_changes(db_) > 0;
        }
        Statement readValues(from, "SELECT key, name, type, data FROM vals");
        while (readValues.step() == SQLITE_ROW) {
            std::vector<uint8_t> data = readValues.blob(3);
            if (writeValue(readValues.integer(0), readValues.text(1), static_cast<RegType>(readValues.integer(2)),
                           data.data(), data.size()) != RegStatus::Ok)
                return RegStatus::Failed;
            ++values;
        }
        return RegStatus::Ok;
    });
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

// The primary key on key and name makes this an overwrite: writing "PATH" over "Path" leaves one
// row, with the new spelling and type.
RegStatus HiveStore::writeValue(int64_t key, std::string_view name, RegType type, const void* data, size_t size) {
    Statement s(db_, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)");
    s.bind(1, key).bind(2, name).bind(3, static_cast<int64_t>(type)).bindBlob(4, data, size);
    return stepDone(s);
}

RegStatus HiveStore::deleteValue(int64_t key, std::string_view name) {
    Statement s(db_, "DELETE FROM vals WHERE key = ? AND name = ?");
    s.bind(1, key).bind(2, name);
    if (stepDone(s) != RegStatus::Ok) return RegStatus::Failed;
    // A DELETE that matches nothing also ends in SQLITE_DONE, so the change count tells whether
    // the value was there.
    return sqlite3_changes(db_) ? RegStatus::Ok : RegStatus::NotFound;
}

}  // namespace platform::registry_detail
