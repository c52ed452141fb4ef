// Small pieces the saver's tests share: displays to list, and a private temporary folder that
// also holds the user's registry hive while the test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display/DisplayBackend.h"

namespace saverhost_test {

inline platform::DisplayInfo display(std::string name, int x, int width = 640, int height = 480) {
    platform::DisplayInfo info;
    info.name = std::move(name);
    info.x = x;
    info.width = width;
    info.height = height;
    return info;
}

class TempConfigHome {
public:
    TempConfigHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "saverhost.XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~TempConfigHome() { std::filesystem::remove_all(path_); }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace saverhost_test
