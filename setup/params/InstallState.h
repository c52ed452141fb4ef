// What the installer knows about the product it carries: one InstallState per process, built
// at start-up from the parameter text of its own payload (or, in an uninstaller, from the
// install log embedded in it) before any window, and extended by the target page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "coms/pack/PackFile.h"
#include "platform/shell/SpecialFolders.h"

namespace setup {

enum class InstallMode : int { Pack = 1, Install = 2, Uninstall = 3, UninstallSecond = 4, PackDat = 17 };

inline constexpr size_t kMaxPath = 259;  // usable characters of a path
inline constexpr const char* kUninstallRegPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kMakerKey = "Software\\Tessaly";

struct InstallState {
    std::optional<std::string> title;
    std::optional<std::string> versionText;
    std::string caption;          // "title version", empty without parameter text
    std::string programEntry;     // title + ".exe"
    std::string screenSaverFile;  // title + ".scr"
    uint32_t versionNumber = 0;
    bool screensaver = false;
    bool setScreensaver = false;
    std::string parameterText;  // the whole text, kept for the shortcut lines
    bool hasParameters = false;
    bool uninstaller = false;
    bool parametersFromLog = false;  // the text is an install log: this program is an uninstaller
    int requiredDirectX = 0;         // 8, 9 or 10 when "requirements:" asks for a check
    std::string installFolder;
    bool desktopChoice = true;
    bool startMenuChoice = true;
    InstallMode mode = InstallMode::Install;
    bool windowless = false;  // unattended: no step may open a window (the saver's settings)
    platform::SpecialFolders folders;

    // HKEY_CURRENT_USER key of the product and HKEY_LOCAL_MACHINE key of its uninstall entry.
    std::string productKey() const;
    std::string uninstallKey() const;
};

// Fills the fields that follow from a parameter text.
void deriveInstallState(std::string text, InstallState& state);

// Start-up: the program's own pack (null path: the running program, or packPath for tests),
// installparam.txt from it (else install.log), the uninstaller flag, the special folders.
void loadInstallState(coms::PackFile& pack, InstallState& state, const char* packPath = nullptr);

// Empty when the title can name a folder; otherwise the reason it cannot.
std::string titleProblem(const InstallState& state);

}  // namespace setup
