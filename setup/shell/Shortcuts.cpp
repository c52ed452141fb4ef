#include "setup/shell/Shortcuts.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/fs/files.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/text/Blanks.h"
#include "setup/params/InstallState.h"
#include "setup/params/MessageText.h"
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

// An open folder and its path, for the shortcuts of one kind.
struct ShortcutFolder {
    int fd;
    std::string path;
};

std::string makeShortcut(const ShortcutFolder& folder, const ShortcutLine& line, const InstallState& state) {
    if (!usableLinkName(line.linkName)) return {};
    const std::string file = folder.path + "/" + line.linkName + ".desktop";
    const std::string target = state.installFolder + "/" + platform::nativePath(line.target);
    platform::DesktopEntry entry;
    entry.name = line.linkName;
    entry.exec = launcherCommand(target, line.arguments);
    entry.path = state.installFolder;
    // A comment that repeats the name only says it twice.
    if (line.description != line.linkName) entry.comment = line.description;
    // A program file carries no icon here: name the desktop theme's icon for its kind.
    entry.icon = isProgram(target) ? "application-x-executable" : "text-x-generic";
    entry.categories = menuCategories(state, target);
    // Listed before it exists: an installation stopped in between still lists it.
    logCopyfile(file);
    // Executable, so file managers accept it as a launcher on the desktop.
    return writeEntryAt(folder.fd, file, platform::desktopEntryText(entry), 0755);
}

std::string makeShortcutsFor(const char* key, const ShortcutFolder& folder, const InstallState& state) {
    for (const ShortcutLine& line : shortcutLines(state.parameterText, key, state)) {
        if (std::string problem = makeShortcut(folder, line, state); !problem.empty()) return problem;
    }
    return {};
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

std::string menuCategories(const InstallState& state, const std::string& target) {
    if (!state.screensaver) return "Utility;";
    const std::string_view name = platform::lastComponent(target);
    const bool itsOwn = platform::equalNoCase(name, state.programEntry) || platform::equalNoCase(name, "uninstall.exe");
    return itsOwn || !isProgram(target) ? "Settings;DesktopSettings;" : "Utility;";
}

std::string makeShortcuts(const InstallState& state) {
    if (!state.hasParameters) return {};
    const std::string title = state.title.value_or("");
    // The installation folder itself may be a link the user chose, as it is for the payload.
    coms::pack_io::Fd install = coms::pack_io::openFolderAt(AT_FDCWD, state.installFolder, true);
    if (!install) return systemProblem("enter folder", state.installFolder);
    if (std::string problem = makeShortcutsFor("workshortcut:", {install.get(), state.installFolder}, state);
        !problem.empty())
        return problem;
    if (state.startMenuChoice) {
        const std::string startMenu = state.folders.startMenuPrograms + "/" + title;
        if (std::string problem = createFolderChain(state.folders.startMenuPrograms); !problem.empty()) return problem;
        std::string problem;
        coms::pack_io::Fd menu = enterOwnedFolder(startMenu, problem);
        if (!menu) return problem;
        if (problem = makeShortcutsFor("startmenu:", {menu.get(), startMenu}, state); !problem.empty()) return problem;
    }
    if (state.desktopChoice && !shortcutLines(state.parameterText, "desktopicon:", state).empty()) {
        std::string problem;
        coms::pack_io::Fd desktop = enterOwnedFolder(state.folders.desktop, problem);
        if (!desktop) return problem;
        return makeShortcutsFor("desktopicon:", {desktop.get(), state.folders.desktop}, state);
    }
    return {};
}

}  // namespace setup
