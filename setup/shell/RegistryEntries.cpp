/*
 * Writes, snapshots, restores and removes two registry keys whose paths come from InstallState:
 * the product key in the current user's hive and the uninstall key in the local machine's.
 * registryBefore has to run before writeRegistryEntries, since restoreRegistryEntries can only put
 * back what that snapshot holds; removeRegistryEntries works from the state alone. Wherever a key
 * is taken away, the climb through its parents follows only once the removal succeeded.
 */
#include "setup/shell/RegistryEntries.h"

#include <memory>
#include <vector>

#include "platform/registry/Registry.h"
#include "setup/params/InstallState.h"

namespace setup {

using platform::Hive;
using platform::RegistryKey;
using platform::RegStatus;

// The inner quotes keep a folder with blanks in one piece: "/opt/My Saver" gives "/opt/My
// Saver/uninstall.exe" in quotes, then the switch outside them.
std::string uninstallCommand(const std::string& installFolder) {
    return "\"" + installFolder + "/uninstall.exe\" /uninstall";
}

bool writeRegistryEntries(const InstallState& state) {
    bool product = false;
    std::unique_ptr<RegistryKey> key;
    if (RegistryKey::create(Hive::CurrentUser, state.productKey(), key) == RegStatus::Ok) {
        uint8_t version[4];
        // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i) version[i] = static_cast<uint8_t>(state.versionNumber >> (8 * i));
        // Both values must succeed for a true result; when "installdir" fails, "version" is not
        // tried.
        product = key->writeString("installdir", state.installFolder) == RegStatus::Ok &&
                  key->writeBinary("version", version, sizeof version) == RegStatus::Ok;
        key.reset();
    }
    if (RegistryKey::create(Hive::LocalMachine, state.uninstallKey(), key) == RegStatus::Ok) {
        key->writeString("DisplayName", state.caption);
        key->writeString("UninstallString", uninstallCommand(state.installFolder));
    }
    return product;
}

namespace {

// The keys above a removed one, deepest first, while each is left empty.
void removeEmptyParents(Hive hive, std::string path) {
    // For "A\B\C" this tries "A\B", then "A", and ends there because no backslash is left.
    for (size_t cut = path.rfind('\\'); cut != std::string::npos; cut = path.rfind('\\')) {
        path.resize(cut);
        bool removed = false;
        // A parent that stays keeps the ones above it from being empty, so the climb can stop
        // here.
        if (RegistryKey::removeIfEmpty(hive, path, removed) != RegStatus::Ok || !removed) return;
    }
}

}  // namespace

RegistryBefore registryBefore(const InstallState& state) {
    RegistryBefore before;
    std::unique_ptr<RegistryKey> key;
    if (RegistryKey::open(Hive::CurrentUser, state.productKey(), platform::RegAccess::Read, key) == RegStatus::Ok) {
        before.productKey = true;
        std::string folder;
        std::vector<uint8_t> version;
        // A value left unset here is deleted by the restore, while one read as empty is written
        // back empty.
        if (key->readString("installdir", folder) == RegStatus::Ok) before.installdir = folder;
        if (key->readBinary("version", version) == RegStatus::Ok) before.version = version;
    }
    before.uninstallKey = RegistryKey::open(Hive::LocalMachine, state.uninstallKey(), platform::RegAccess::Read, key) ==
                          RegStatus::Ok;
    return before;
}

void restoreRegistryEntries(const InstallState& state, const RegistryBefore& before) {
    std::unique_ptr<RegistryKey> key;
    if (!before.productKey) {
        if (RegistryKey::remove(Hive::CurrentUser, state.productKey()) == RegStatus::Ok)
            removeEmptyParents(Hive::CurrentUser, state.productKey());
    } else if (RegistryKey::open(Hive::CurrentUser, state.productKey(), platform::RegAccess::All, key) ==
               RegStatus::Ok) {
        if (before.installdir)
            key->writeString("installdir", *before.installdir);
        else
            key->deleteValue("installdir");
        if (before.version)
            key->writeBinary("version", before.version->data(), before.version->size());
        else
            key->deleteValue("version");
    }
    if (!before.uninstallKey && RegistryKey::remove(Hive::LocalMachine, state.uninstallKey()) == RegStatus::Ok)
        removeEmptyParents(Hive::LocalMachine, state.uninstallKey());
}

void removeRegistryEntries(const InstallState& state) {
    std::unique_ptr<RegistryKey> key;
    if (RegistryKey::open(Hive::CurrentUser, state.productKey(), platform::RegAccess::All, key) == RegStatus::Ok) {
        // The names are collected before the first deletion, so the listing never runs over a key
        // that is changing.
        std::vector<std::string> names;
        key->subkeys(names);
        for (const std::string& name : names) key->deleteSubkey(name.substr(0, 259));
        key.reset();
        if (RegistryKey::remove(Hive::CurrentUser, state.productKey()) == RegStatus::Ok)
            removeEmptyParents(Hive::CurrentUser, state.productKey());
    }
    // Stands outside the block above, so the uninstall entry goes even when the product key cannot
    // be opened.
    if (RegistryKey::remove(Hive::LocalMachine, state.uninstallKey()) == RegStatus::Ok)
        removeEmptyParents(Hive::LocalMachine, state.uninstallKey());
}

std::string previousInstallFolder(const InstallState& state) {
    std::unique_ptr<RegistryKey> key;
    std::string folder;
    // A folder of 255 bytes is the longest accepted; a longer one counts as none, like a missing
    // key or value.
    if (RegistryKey::open(Hive::CurrentUser, state.productKey(), platform::RegAccess::Read, key) != RegStatus::Ok ||
        key->readString("installdir", folder) != RegStatus::Ok || folder.size() >= 256)
        return {};
    return folder;
}

}  // namespace setup
