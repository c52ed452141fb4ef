/*
 * Decides whether the program starts at login and creates or removes the autostart entry that does
 * it.
 */
#include "alarm/forms/LoginStart.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell/DesktopEntry.h"
#include "platform/shell/SpecialFolders.h"

namespace dawnbell {

std::string loginStartPath() { return platform::lookupSpecialFolders().autostart + "/dawnbell.desktop"; }

// Anything but exactly "1" or "0", a missing value included, follows the alarm.
bool wantsLoginStart(const SettingsStore& store, bool alarmArmed) {
    const std::string choice = store.ReadSetting(SettingKey::StartAtLogin);
    if (choice == "1") return true;
    if (choice == "0") return false;
    return alarmArmed;
}

bool setLoginStart(bool on, const std::string& program) {
    const std::string path = loginStartPath();
    // An entry that is already gone counts as removed, so switching off twice succeeds.
    if (!on) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    const std::string folder = path.substr(0, path.rfind('/'));
    ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    platform::DesktopEntry entry;
    entry.name = "Quillon Dawnbell";
    entry.comment = "Alarm clock, started minimised so an armed alarm rings";
    // The argument must come right after the program, since main looks for it in argv[1] only.
    entry.exec = {program, kStartMinimisedArgument};
    return platform::writeDesktopEntry(path, entry);
}

}  // namespace dawnbell
