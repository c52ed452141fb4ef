#include "tests/support/TempFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/fs/files.h"

namespace testsupport {

TempFolder::TempFolder() : startFolder_(platform::currentDirectory()) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tessaly-test.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    makeFolder(sub("config"));
    setenv("XDG_CONFIG_HOME", sub("config").c_str(), 1);
    setenv("TESSALY_SYSTEM_DIR", sub("system").c_str(), 1);
}

std::string TempFolder::write(std::string_view name, std::string_view bytes) const {
    std::string file = sub(name);
    writeFile(file, bytes);
    return file;
}

TempFolder::~TempFolder() {
    platform::setCurrentDirectory(startFolder_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path);
}

}  // namespace testsupport
