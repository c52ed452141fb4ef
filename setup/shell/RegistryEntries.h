// The product's registry entries: its own key under HKEY_CURRENT_USER ("installdir" and the
// 4-byte "version") and its uninstall entry under HKEY_LOCAL_MACHINE ("DisplayName",
// "UninstallString"), which a normal user cannot write and which then fails silently.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace setup {

struct InstallState;

// "\"<folder>/uninstall.exe\" /uninstall": the command the system's uninstall list runs.
std::string uninstallCommand(const std::string& installFolder);

// True when the product key was written (the uninstall entry may still be missing).
bool writeRegistryEntries(const InstallState& state);

// What the entries held before an installation wrote them, for a failed one to put back.
struct RegistryBefore {
    bool productKey = false;
    std::optional<std::string> installdir;
    std::optional<std::vector<uint8_t>> version;
    bool uninstallKey = false;
};
RegistryBefore registryBefore(const InstallState& state);

// Puts the values back as they were; keys that were not there go, with the empty ones above.
void restoreRegistryEntries(const InstallState& state, const RegistryBefore& before);

// Removes the product key with its direct subkeys, then the uninstall entry, and after each the
// keys above it that are left empty (the installation made them).
void removeRegistryEntries(const InstallState& state);

// The previous installation folder ("installdir", at most 256 bytes), "" when none.
std::string previousInstallFolder(const InstallState& state);

}  // namespace setup
