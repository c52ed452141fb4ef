// A private temporary folder for one test, removed with everything in it at the end (read-only
// folders inside included). While it lives, the variables chosen by a Redirect mask point into
// it, each to its own subfolder, so tests running side by side never meet; the variables and the
// current folder are given back as they were when it goes.
//
// It fails loudly: when the folder or a redirected subfolder cannot be made it throws with the
// reason, which the test framework reports as the test's failure, never a silent empty path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/Files.h"

namespace testsupport {

// Which variables point into the folder. The shell's own overrides (TESSALY_*_DIR) are unset by
// ShellFolders, so the start menu, desktop and temporary folders follow HOME and XDG_*.
struct Redirect {
    enum Mask : unsigned {
        None = 0,
        Home = 1u << 0,           // HOME -> home/ (made)
        ConfigHome = 1u << 1,     // XDG_CONFIG_HOME -> config/ (made); the user's hive lives there
        DataHome = 1u << 2,       // XDG_DATA_HOME -> data/ (made by whoever writes there)
        CacheHome = 1u << 3,      // XDG_CACHE_HOME -> cache/ (made)
        MachineHive = 1u << 4,    // TESSALY_SYSTEM_DIR -> system/ (made by the hive when written)
        ShellFolders = 1u << 5,   // the TESSALY_*_DIR overrides and TESSALY_INSTALL_ROOT unset
        CurrentFolder = 1u << 6,  // the process works inside the folder
        Hives = ConfigHome | MachineHive,
        Login = Home | ConfigHome | DataHome | CacheHome | MachineHive | ShellFolders,
    };
};

inline constexpr Redirect::Mask operator|(Redirect::Mask a, Redirect::Mask b) {
    return static_cast<Redirect::Mask>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

class TempFolder {
public:
    // `parent` empty: the system's temporary folder (TMPDIR or /tmp).
    explicit TempFolder(Redirect::Mask redirects = Redirect::Hives, std::string_view parent = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string sub(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string operator/(std::string_view name) const { return sub(name); }
    std::string home() const { return sub("home"); }
    std::string configHome() const { return sub("config"); }
    std::string dataHome() const { return sub("data"); }
    std::string cacheHome() const { return sub("cache"); }
    std::string machineHive() const { return sub("system"); }
    // Writes a file inside the folder and answers its path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    void redirect(const char* variable, const std::optional<std::string>& value);
    // Puts the variables and the current folder back and removes the folder.
    void giveBack();

    std::string path_;
    std::string startFolder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // in the order set
};

}  // namespace testsupport
