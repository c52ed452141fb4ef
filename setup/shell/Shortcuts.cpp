/*
 * Turns the shortcut lines of the parameter text into Desktop Entry launchers. makeShortcuts picks
 * the folders from the user's choices and sends each list through makeShortcutsFor to
 * makeShortcut, which logs and writes one file per line. The command and the icon both rest on
 * isProgram, so a launcher's two halves agree. Without parameters nothing is made.
 */
#include "setup/shell/Shortcuts.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/files.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/text/Blanks.h"
#include "setup/params/InstallState.h"
#include "setup/params/ParamLookup.h"
#include "setup/params/ShortcutLines.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/LogLine.h"

namespace setup {
namespace {

// The name decides first, ignoring case, so Demo.EXE counts even when no such file exists.
// Otherwise it must be a regular file this user may execute; the regular-file test keeps out
// folders, which usually carry the execute bit too.
bool isProgram(const std::string& path) {
    std::string_view name = platform::lastComponent(path);
    auto endsWith = [&](std::string_view tail) {
        return name.size() >= tail.size() && platform::equalNoCase(name.substr(name.size() - tail.size()), tail);
    };
    if (endsWith(".exe") || endsWith(".scr")) return true;
    return platform::isRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

// A link name becomes a file name in a folder we own: it may not climb out of it.
bool usableLinkName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void makeShortcut(const std::string& folder, const ShortcutLine& line, const InstallState& state) {
    if (!usableLinkName(line.linkName)) return;
    const std::string file = folder + "/" + line.linkName + ".desktop";
    const std::string target = state.installFolder + "/" + platform::nativePath(line.target);
    platform::DesktopEntry entry;
    entry.name = line.linkName;
    entry.exec = launcherCommand(target, line.arguments);
    entry.path = state.installFolder;
    entry.comment = line.description;
    // A program file carries no icon here: name the desktop theme's icon for its kind.
    entry.icon = isProgram(target) ? "application-x-executable" : "text-x-generic";
    // Listed before it exists: an installation stopped in between still lists it.
    logCopyfile(file);
    platform::writeDesktopEntry(file, entry);
}

void makeShortcutsFor(const char* key, const std::string& folder, const InstallState& state) {
    for (const ShortcutLine& line : shortcutLines(state.parameterText, key, state)) makeShortcut(folder, line, state);
}

}  // namespace

std::vector<std::string> launcherCommand(const std::string& targetPath, const std::string& arguments) {
    if (!isProgram(targetPath)) return {"xdg-open", targetPath};
    std::vector<std::string> argv{targetPath};
    size_t pos = 0;
    constexpr const char* blanks = " \t\r\n";
    while ((pos = arguments.find_first_not_of(blanks, pos)) != std::string::npos) {
        // The arguments "-a  b" give -a and b; quotes do not group words. At the last word end is
        // npos: substr clips the oversized count to the end of the string, and the next search
        // from npos finds nothing, which ends the loop.
        size_t end = arguments.find_first_of(blanks, pos);
        argv.push_back(arguments.substr(pos, end - pos));
        pos = end;
    }
    return argv;
}

void makeShortcuts(const InstallState& state) {
    if (!state.hasParameters) return;
    const std::string title = state.title.value_or("");
    const std::string startMenu = state.folders.startMenuPrograms + "/" + title;
    if (state.startMenuChoice) {
        // The mkdir below makes one level only, so the programs folder has to exist first. Its
        // result is ignored, which also covers a menu folder that is already there.
        createFolderChain(state.folders.startMenuPrograms);
        logMakedir(startMenu);
        mkdir(startMenu.c_str(), 0755);
    }
    makeShortcutsFor("workshortcut:", state.installFolder, state);
    if (state.startMenuChoice) makeShortcutsFor("startmenu:", startMenu, state);
    if (state.desktopChoice) {
        // The desktop folder is created only when there is a line to put in it.
        if (!shortcutLines(state.parameterText, "desktopicon:", state).empty())
            createFolderChain(state.folders.desktop);
        makeShortcutsFor("desktopicon:", state.folders.desktop, state);
    }
}

}  // namespace setup
