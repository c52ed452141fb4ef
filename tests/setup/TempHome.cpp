/*
 * Gives a test a throwaway home: it creates a fresh folder tree and points the environment at it,
 * so the object must exist before the tested code looks up folders. The destructor deletes the
 * tree but leaves the variables set. The helpers read and write whole files in binary mode.
 */
#include "TempHome.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace setup_test {

TempHome::TempHome() {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp fills in the X characters in place, so root_ is
    // taken only afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/setup-test.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* sub : {"/home", "/config", "/cache", "/system"}) std::filesystem::create_directories(root_ + sub);
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    setenv("XDG_CACHE_HOME", cacheHome().c_str(), 1);
    setenv("TESSALY_SYSTEM_DIR", (root_ + "/system").c_str(), 1);
    // Overrides inherited from the caller's environment could lead lookups outside the tree.
    for (const char* name : {"TESSALY_START_MENU_DIR", "TESSALY_DESKTOP_DIR", "TESSALY_WINDOWS_DIR", "TESSALY_TEMP_DIR",
                             "TESSALY_INSTALL_ROOT", "TESSALY_SCREENSAVER_DIR"})
        unsetenv(name);
}

TempHome::~TempHome() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, ignored);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace setup_test
