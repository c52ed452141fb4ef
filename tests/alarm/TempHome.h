// A private configuration folder for one test: XDG_CONFIG_HOME, XDG_CACHE_HOME and HOME point into a fresh
// mkdtemp folder for the test's lifetime, so parallel test processes never share a profile.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempHome {
public:
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dawnbell-test-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(root_ + "/config");
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
    }
    ~TempHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }
    std::string profilePath() const { return root_ + "/config/win.ini"; }

private:
    std::string root_;
};
