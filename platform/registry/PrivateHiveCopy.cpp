// A read-only hive whose write-ahead log cannot be shared: SQLite needs the log's index file
// (-shm) beside the database, and a folder we cannot write has none to give. A copy of the
// file and its log in a private temporary folder reads whole, log included.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/registry/HiveStore.h"

namespace platform::registry_detail {

std::unique_ptr<PrivateHiveCopy> PrivateHiveCopy::make(const std::string& file) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-hive-XXXXXX";
    if (!::mkdtemp(folder.data())) return nullptr;
    std::unique_ptr<PrivateHiveCopy> copy(new PrivateHiveCopy(folder, folder + "/registry.db"));
    std::error_code error;
    std::filesystem::copy_file(file, copy->file_, error);
    if (error) return nullptr;
    if (std::filesystem::exists(file + "-wal", error))
        std::filesystem::copy_file(file + "-wal", copy->file_ + "-wal", error);
    if (error) return nullptr;
    return copy;
}

PrivateHiveCopy::~PrivateHiveCopy() {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);  // a leftover in the temporary folder harms nothing
}

}  // namespace platform::registry_detail
