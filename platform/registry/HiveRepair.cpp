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
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

std::string counted(size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

bool setAside(const std::string& file, const std::string& aside) {
    if (std::rename(file.c_str(), aside.c_str()) != 0) return false;
    // The log belongs to the damaged file; the shared-memory index is rebuilt from it.
    std::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((file + "-shm").c_str());
    return true;
}

}  // namespace

RegStatus repairDamagedHive(const std::string& file, Hive hive) {
    FolderLock folderLock(file.substr(0, file.rfind('/')));
    std::unique_ptr<HiveStore> fresh;
    bool damaged = false;
    // Another process may have repaired it while we waited for the lock.
    RegStatus status = HiveStore::openFile(file, hive, true, fresh, damaged);
    if (!damaged) return status;
    const std::string aside = datedSiblingName(file, "damaged");
    if (!setAside(file, aside)) return RegStatus::Failed;
    if ((status = HiveStore::openFile(file, hive, true, fresh, damaged)) != RegStatus::Ok) return status;

    size_t keys = 0, values = 0;
    sqlite3* old = nullptr;
    if (sqlite3_open_v2(aside.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        status = fresh->copyReadableRows(old, keys, values);
    sqlite3_close(old);
    if (status != RegStatus::Ok) return status;
    addRegistryNotice("The registry file " + file + " was damaged. It was kept as " + aside +
                      ", and a new one was made with what could still be read: " + counted(keys, "key") + " and " +
                      counted(values, "value") + ".");
    return RegStatus::Ok;
}

}  // namespace registry_detail
}  // namespace platform
