// Setting a damaged hive aside and making it again from what can still be read, and the
// notices that tell the user (see repairDamagedHive in HiveStore.h).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "platform/fs/files.h"
#include "platform/registry/HiveStore.h"

namespace platform {

namespace {

struct Notices {
    std::mutex lock;  // guards both lists
    std::vector<std::string> pending;
    std::set<std::string> told;  // a hive that stays damaged is told of once per process
};

Notices& notices() {
    static Notices all;
    return all;
}

}  // namespace

std::vector<std::string> takeRegistryNotices() {
    Notices& n = notices();
    std::scoped_lock guard(n.lock);
    return std::exchange(n.pending, {});
}

namespace registry_detail {

void addRegistryNotice(std::string notice) {
    Notices& n = notices();
    std::scoped_lock guard(n.lock);
    if (n.told.insert(notice).second) n.pending.push_back(std::move(notice));
}

namespace {

// The folder's lock, held while the hive in it is repaired.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

std::string counted(size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

void removeDatabase(const std::string& file) {
    for (const char* part : {"", "-wal", "-shm"}) ::unlink((file + part).c_str());
}

// Builds the new hive in `rebuilt`, whole in its main file, from what `damaged` still gives.
RegStatus rebuild(const std::string& damaged, const std::string& rebuilt, Hive hive, size_t& keys, size_t& values) {
    removeDatabase(rebuilt);  // left by a repair that was killed
    std::unique_ptr<HiveStore> fresh;
    bool unsound = false;
    RegStatus status = HiveStore::openFile(rebuilt, hive, true, fresh, unsound);
    if (status != RegStatus::Ok) return status;
    sqlite3* old = nullptr;
    if (sqlite3_open_v2(damaged.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        status = fresh->copyReadableRows(old, keys, values);
    sqlite3_close(old);
    return status == RegStatus::Ok ? fresh->foldLogIntoFile() : status;
}

// The damaged file keeps a second name and its log; the rebuilt one then takes its place in one
// rename, so a kill at any point leaves either the damaged hive (repaired again next time) or
// the rebuilt one, never an empty stand-in.
bool swapIn(const std::string& file, const std::string& rebuilt, const std::string& aside) {
    if (::link(file.c_str(), aside.c_str()) != 0) return false;
    // The log belongs to the damaged file and must never be replayed into the new one.
    std::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((file + "-shm").c_str());
    if (std::rename(rebuilt.c_str(), file.c_str()) != 0) return false;
    for (const char* part : {"-wal", "-shm"}) ::unlink((rebuilt + part).c_str());
    return true;
}

}  // namespace

RegStatus repairDamagedHive(const std::string& file, Hive hive) {
    FolderLock folderLock(file.substr(0, file.rfind('/')));
    std::unique_ptr<HiveStore> store;
    bool damaged = false;
    // Another process may have repaired it while we waited for the lock.
    RegStatus status = HiveStore::openFile(file, hive, true, store, damaged);
    if (!damaged) return status;
    const std::string rebuilt = file + ".rebuilding";
    size_t keys = 0, values = 0;
    if ((status = rebuild(file, rebuilt, hive, keys, values)) != RegStatus::Ok) {
        removeDatabase(rebuilt);
        return status;
    }
    const std::string aside = datedSiblingName(file, "damaged");
    if (!swapIn(file, rebuilt, aside)) {
        removeDatabase(rebuilt);
        return RegStatus::Failed;
    }
    addRegistryNotice("The registry file " + file + " was damaged. It was kept as " + aside +
                      ", and a new one was made with what could still be read: " + counted(keys, "key") + " and " +
                      counted(values, "value") + ".");
    return RegStatus::Ok;
}

}  // namespace registry_detail
}  // namespace platform
