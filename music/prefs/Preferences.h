// The engine's preference store. Values live in the process-wide PreferenceTable with fixed
// defaults; the registry key HKEY_CURRENT_USER "SOFTWARE\Tessaly\Rillmere\Mp3player" is only
// opened or created (and given the install folder when cantelo.exe sits in the current folder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/core/Errors.h"

namespace platform {
class RegistryKey;
}

namespace music {

// Its methods stay virtual in the slot order the engine's classes share; nothing derives from it.
class Preferences final {
public:
    // Opens or creates the engine's key; without a key the values still work through the table.
    Preferences();
    virtual ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Writes the default of every missing name.
    virtual Error SetDefaults();
    virtual Error Save();
    // A further store on the key "SOFTWARE\Tessaly\Rillmere\<name>", created when missing.
    virtual std::unique_ptr<Preferences> OpenSection(const std::string& name);
    virtual Error GetPrefString(const char* name, char* text, uint32_t* length);
    virtual Error SetPrefString(const char* name, const char* text);
    virtual Error GetPrefBoolean(const char* name, bool* flag);
    virtual Error SetPrefBoolean(const char* name, bool flag);
    virtual Error GetPrefInt32(const char* name, int32_t* value);
    virtual Error SetPrefInt32(const char* name, int32_t value);
    virtual bool GetFirstLibDir(char* text, uint32_t* length);
    virtual Error GetNextLibDir(char* text, uint32_t* length);
    virtual Error GetLibDirClose();

    bool HasKey() const { return key_ != nullptr; }
    const std::string& KeyPath() const { return keyPath_; }

    static std::string EngineKeyPath(const std::string& section);

private:
    explicit Preferences(const std::string& section);
    void RecordInstallFolder();

    std::unique_ptr<platform::RegistryKey> key_;
    std::string keyPath_;
};

}  // namespace music
