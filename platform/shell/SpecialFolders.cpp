/*
 * Works out the folder paths from the environment, the user's XDG settings and fixed defaults.
 * lookupSpecialFolders finds the home folder first, derives the XDG base folders from it, and then
 * lets each folder with an override variable be replaced. The files are only read and no path is
 * checked for existence.
 */
#include "platform/shell/SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A lone "/" is kept, as removing it would turn the root into an empty path.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An absolute XDG base folder, or home + fallback when unset or relative (as the XDG rules say).
std::string xdgBase(const char* name, const std::string& home, const char* fallback) {
    std::string value = env(name);
    if (!value.empty() && value[0] == '/') return withoutTrailingSlash(value);
    return home + fallback;
}

// A variable set to the empty string counts as unset. Unlike in xdgBase, a relative value is
// accepted as it stands.
std::string overridden(const char* name, std::string fallback) {
    std::string value = env(name);
    return withoutTrailingSlash(value.empty() ? std::move(fallback) : value);
}

// The desktop folder as xdg-user-dir reports it: the line XDG_DESKTOP_DIR="$HOME/..." of
// user-dirs.dirs. Only "$HOME/..." and absolute values are meaningful there.
std::string desktopFromUserDirs(const std::string& configHome, const std::string& home) {
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    // The line limit bounds the work on an oversized file.
    for (int lines = 0; lines < 1000 && std::getline(in, line); ++lines) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        // The key must start the line, so commented or indented entries are passed over; the first
        // match decides the result.
        if (line.rfind(key, 0) != 0) continue;
        size_t close = line.find('"', key.size());
        if (close == std::string::npos) return {};
        std::string value = line.substr(key.size(), close - key.size());
        // Drops the five characters of "$HOME": with home /home/u, "$HOME/Desk" becomes
        // /home/u/Desk.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A desktop equal to the home folder means that none is set up; the empty result makes the
        // caller fall back to home + "/Desktop".
        if (value.empty() || value[0] != '/' || withoutTrailingSlash(value) == home) return {};
        return withoutTrailingSlash(value);
    }
    return {};
}

}  // namespace

std::string homeFolder() {
    std::string home = env("HOME");
    if (home.empty()) {
        // The password database is asked only when HOME is unset or empty.
        if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return withoutTrailingSlash(home);
}

SpecialFolders lookupSpecialFolders() {
    const std::string home = homeFolder();
    const std::string dataHome = xdgBase("XDG_DATA_HOME", home, "/.local/share");
    const std::string configHome = xdgBase("XDG_CONFIG_HOME", home, "/.config");
    const std::string cacheHome = xdgBase("XDG_CACHE_HOME", home, "/.cache");

    std::string desktop = desktopFromUserDirs(configHome, home);
    if (desktop.empty()) desktop = home + "/Desktop";

    SpecialFolders folders;
    folders.startMenuPrograms = overridden("TESSALY_START_MENU_DIR", dataHome + "/applications");
    folders.desktop = overridden("TESSALY_DESKTOP_DIR", desktop);
    folders.windows = overridden("TESSALY_WINDOWS_DIR", home + "/.local/bin");
    folders.temp = overridden("TESSALY_TEMP_DIR", cacheHome + "/tessaly/tmp");
    folders.installRoot = overridden("TESSALY_INSTALL_ROOT", home + "/.local/opt/Tessaly");
    folders.screenSavers = overridden("TESSALY_SCREENSAVER_DIR", dataHome + "/applications/screensavers");
    folders.autostart = configHome + "/autostart";
    return folders;
}

}  // namespace platform
