/*
 * Fills the shared preference table with built-in defaults and passes reads and writes of
 * preferences on to it. Each object also tries to open or create a registry key for the current
 * user, but the preference calls do not touch it; only the install and database folders are
 * recorded there. The default constructor opens the key, records the folders and then sets the
 * defaults, while OpenSection only opens a key. Since all objects share the one table, a value set
 * through one is seen through the others.
 */
#include "music/prefs/Preferences.h"

#include <cstdio>

#include "music/prefs/PreferenceTable.h"
#include "platform/fs/files.h"
#include "platform/registry/Registry.h"

namespace music {

namespace {

enum class Kind { Text, Boolean, Integer };

struct Default {
    const char* name;
    Kind kind;
    const char* text;  // for Text
    int32_t value;     // for Boolean and Integer
};

// Text defaults that start with "@" are relative to the current folder ("@" alone is the folder).
constexpr Default kDefaults[] = {
    {"InstallDirectory", Kind::Text, "@", 0},
    {"SaveMusicDirectory", Kind::Text, "@/mmp", 0},
    {"DatabaseDirectory", Kind::Text, "@/mdb", 0},
    {"UI", Kind::Text, "3d.ui", 0},
    {"PMO", Kind::Text, "soundcard.pmo", 0},
    {"OpenSaveDirectory", Kind::Text, "@", 0},
    {"StayOnTop", Kind::Boolean, nullptr, 0},
    {"LiveInTray", Kind::Boolean, nullptr, 0},
    {"InputBufferSize", Kind::Integer, nullptr, 64},
    {"OutputBufferSize", Kind::Integer, nullptr, 512},
    {"StreamBufferInterval", Kind::Integer, nullptr, 3},
    {"DecoderThreadPriority", Kind::Integer, nullptr, 5},
    {"UseDebugLog", Kind::Boolean, nullptr, 0},
    {"LogMain", Kind::Boolean, nullptr, 0},
    {"LogDecode", Kind::Boolean, nullptr, 0},
    {"LogInput", Kind::Boolean, nullptr, 0},
    {"LogOutput", Kind::Boolean, nullptr, 0},
    {"LogPerformance", Kind::Boolean, nullptr, 0},
    {"SaveStreams", Kind::Boolean, nullptr, 0},
    {"SaveStreamsDirectory", Kind::Text, ".", 0},
    {"PreBuffer", Kind::Integer, nullptr, 0},
    {"UseProxy", Kind::Boolean, nullptr, 0},
    {"ProxyHost", Kind::Text, "http://proxy.invalid:8080", 0},
    {"UseAlternateNIC", Kind::Boolean, nullptr, 0},
    {"AlternateNICAddress", Kind::Text, "192.168.0.1", 0},
    {"UseTitleStreaming", Kind::Boolean, nullptr, 1},
    {"ThemePath", Kind::Text, "", 0},
    {"MainWindowPos", Kind::Text, "-1,-1", 0},
    {"WindowMode", Kind::Text, "MainWindow", 0},
    {"ThemeDefaultFont", Kind::Text, "Arial", 0},
    {"MusicBrowserUI", Kind::Text, "musicbrowser.ui", 0},
    {"DownloadManagerUI", Kind::Text, "download.ui", 0},
    {"ToolbarUI", Kind::Text, "toolbar.ui", 0},
    {"CheckForUpdates", Kind::Boolean, nullptr, 0},
    {"PlaylistRepeat", Kind::Integer, nullptr, 2},
    {"PlaylistShuffle", Kind::Boolean, nullptr, 0},
    {"TimeDisplay", Kind::Integer, nullptr, 0},
    {"Volume", Kind::Integer, nullptr, 85},
    {"UserName", Kind::Text, "", 0},
    {"ReclaimFiletypes", Kind::Boolean, nullptr, 0},
    {"AskToReclaimFiletypes", Kind::Boolean, nullptr, 1},
    {"UsersPortablePlayers", Kind::Text, "", 0},
    {"ShowToolbarTextLabels", Kind::Boolean, nullptr, 0},
    {"ShowToolbarImages", Kind::Boolean, nullptr, 0},
    {"SaveCurrentPlaylistOnExit", Kind::Boolean, nullptr, 0},
    {"ViewMusicBrowser", Kind::Boolean, nullptr, 0},
    {"Welcome", Kind::Boolean, nullptr, 0},
    {"PlayImmediately", Kind::Boolean, nullptr, 1},
    {"NumberOfURLsToRemember", Kind::Integer, nullptr, 10},
    {"ConvertUnderscoresToSpaces", Kind::Boolean, nullptr, 1},
    {"AllowMultipleInstances", Kind::Boolean, nullptr, 0},
};

// In the folder C:/music, "@/mdb" becomes "C:/music/mdb" and "@" becomes "C:/music". Text without
// the mark comes back unchanged.
std::string ExpandText(const char* text) {
    if (text[0] != '@') return text;
    return platform::currentDirectory() + (text + 1);
}

}  // namespace

std::string Preferences::EngineKeyPath(const std::string& section) {
    char path[260];
    // A path longer than 259 characters is cut short, not refused, so section names have to stay
    // short.
    snprintf(path, sizeof path, "%s\\%s\\%s", "SOFTWARE\\Tessaly", "Rillmere", section.c_str());
    return path;
}

Preferences::Preferences() : Preferences(std::string("Mp3player")) {
    // key_ is null when the key could be neither opened nor created, and RecordInstallFolder uses
    // it without a check of its own. The defaults need only the table and are set either way.
    if (key_) RecordInstallFolder();
    SetDefaults();
}

Preferences::Preferences(const std::string& section) : keyPath_(EngineKeyPath(section)) {
    if (platform::RegistryKey::open(platform::Hive::CurrentUser, keyPath_, platform::RegAccess::All, key_) !=
        platform::RegStatus::Ok) {
        // Creating is tried only after opening failed. If that fails too, key_ stays null and the
        // object still serves preferences, which come from the table.
        key_.reset();
        if (platform::RegistryKey::create(platform::Hive::CurrentUser, keyPath_, key_) != platform::RegStatus::Ok)
            key_.reset();
    }
}

Preferences::~Preferences() = default;

// The original player kept its own install folder here; nothing reads it back.
void Preferences::RecordInstallFolder() {
    const std::string here = platform::currentDirectory();
    // Only a start from the folder that holds the executable counts; from elsewhere the folder
    // recorded earlier stays.
    if (here.empty() || !platform::isRegularFile(here + "/cantelo.exe")) return;
    std::string stored;
    if (key_->readString("InstallDirectory", stored) == platform::RegStatus::Ok && stored == here) return;
    key_->writeString("InstallDirectory", here);
    key_->writeString("DatabaseDirectory", here + "/db");
}

// Stores a default only where the table does not know the name, so values set earlier survive and
// a second call changes nothing.
Error Preferences::SetDefaults() {
    PreferenceTable& table = PreferenceTable::Instance();
    for (const Default& entry : kDefaults) {
        switch (entry.kind) {
        case Kind::Text: {
            char text[PreferenceTable::kTextBytes];
            uint32_t length = sizeof text;
            // Read only to see whether the name exists; the buffer is as large as an entry's
            // value, so a known name cannot fail for lack of room. An expanded path of 260 or more
            // characters is refused by SetString and leaves the name unknown.
            if (table.GetString(entry.name, text, &length) == kError_NoPreferenceValue)
                table.SetString(entry.name, ExpandText(entry.text).c_str());
            break;
        }
        case Kind::Boolean: {
            // The table's boolean read never answers 31, so these defaults are never stored
            // and readers keep their own initial values.
            bool flag = false;
            if (table.GetBoolean(entry.name, &flag) == kError_NoPreferenceValue)
                table.SetBoolean(entry.name, entry.value != 0);
            break;
        }
        case Kind::Integer: {
            int32_t value = 0;
            // Unlike booleans, an unknown integer does answer kError_NoPreferenceValue, so Volume
            // starts at 85, and a 40 set later survives the next SetDefaults.
            if (table.GetInt32(entry.name, &value) == kError_NoPreferenceValue) table.SetInt32(entry.name, entry.value);
            break;
        }
        }
    }
    return kError_Success;
}

Error Preferences::Save() { return kError_Success; }

std::unique_ptr<Preferences> Preferences::OpenSection(const std::string& name) {
    // A section has its own key but not its own values: the same name reads the same table entry
    // in every section.
    return std::unique_ptr<Preferences>(new Preferences(name));
}

Error Preferences::GetPrefString(const char* name, char* text, uint32_t* length) {
    return PreferenceTable::Instance().GetString(name, text, length);
}
Error Preferences::SetPrefString(const char* name, const char* text) {
    return PreferenceTable::Instance().SetString(name, text);
}
Error Preferences::GetPrefBoolean(const char* name, bool* flag) {
    return PreferenceTable::Instance().GetBoolean(name, flag);
}
Error Preferences::SetPrefBoolean(const char* name, bool flag) {
    return PreferenceTable::Instance().SetBoolean(name, flag);
}
Error Preferences::GetPrefInt32(const char* name, int32_t* value) {
    return PreferenceTable::Instance().GetInt32(name, value);
}
Error Preferences::SetPrefInt32(const char* name, int32_t value) {
    return PreferenceTable::Instance().SetInt32(name, value);
}

bool Preferences::GetFirstLibDir(char* text, uint32_t* length) {
    // The install folder is the only library folder listed. A buffer too small for it also gives
    // false, as if there were none.
    return GetPrefString("InstallDirectory", text, length) == kError_Success;
}

Error Preferences::GetNextLibDir(char* text, uint32_t* length) {
    if (text && length && *length > 0) text[0] = 0;
    return kError_NoMoreLibDirs;
}

// The listing keeps no state between calls, so there is nothing to release.
Error Preferences::GetLibDirClose() { return kError_Success; }

}  // namespace music
