/*
 * Applies the preferences edit to the user's XScreenSaver file and later takes it back, with the
 * install log as the only memory between the two runs. Installing reads the file, or starts from
 * the daemon's defaults when there is none, replaces it in one step and then logs what the edit
 * displaced. Uninstalling rebuilds the same XScreenSaverEdit from those log lines and restores the
 * text. Both directions clear old temporary copies before reading, and both leave a path alone
 * that is not a regular file.
 */
#include "setup/shell/XScreenSaverStep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackIo.h"
#include "platform/fs/files.h"
#include "platform/shell/Process.h"
#include "platform/shell/SpecialFolders.h"
#include "setup/params/InstallState.h"
#include "setup/params/TextLines.h"
#include "setup/shell/XScreenSaverPrefs.h"

namespace setup {
namespace {

// These keys are written by addToXScreenSaverFile and matched as line prefixes by
// undoXScreenSaverLines, so changing one makes existing logs unreadable to the undo. The colon
// belongs to the key: without it "Xscreensaver" would also match the "Xscreensavermode:" line.
constexpr std::string_view kFileKey = "Xscreensaver:";
constexpr std::string_view kProgramKey = "Xscreensaverprogram:";
constexpr std::string_view kModeKey = "Xscreensavermode:";
constexpr std::string_view kSelectedKey = "Xscreensaverselected:";
constexpr std::string_view kListKey = "Xscreensaverlist:";
constexpr std::string_view kMadeKey = "Xscreensavermade:";

// Where Debian and most others keep the daemon's defaults.
constexpr const char* kAppDefaults[] = {"/etc/X11/app-defaults/XScreenSaver",
                                        "/usr/share/X11/app-defaults/XScreenSaver"};

// Missing lets an installation create the file; Other (a link, a folder, a failed open) makes both
// callers keep their hands off it.
enum class Found { Missing, Regular, Other };

// The file's bytes when it is a regular file (a link is not followed: rewriting it would put a
// file in the link's place).
Found readRegularFile(const std::string& path, std::string& text) {
    struct stat st {};
    // Only ENOENT counts as missing. Any other error may hide an existing file, which a text made
    // from the defaults would then replace.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Found::Missing : Found::Other;
    if (!S_ISREG(st.st_mode)) return Found::Other;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Found::Other;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    // An empty file sets the fail state of bytes, not of in, so it still comes back as Regular
    // with an empty text.
    return in.bad() ? Found::Other : Found::Regular;
}

std::string appDefaultsFile() {
    for (const char* candidate : kAppDefaults)
        if (platform::isRegularFile(candidate)) return candidate;
    // With neither file present the first path is returned all the same; defaultsText then cannot
    // open it and yields an empty text, to which the edit adds its own lines.
    return kAppDefaults[0];
}

// The system's file is only read, so a link to it is followed (Debian's is one).
std::string defaultsText(const std::string& defaultsFile) {
    // O_NONBLOCK keeps the open from waiting on a FIFO at this path; the fstat below then turns
    // away whatever is not a regular file.
    coms::pack_io::Fd file(open(defaultsFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string text;
    char chunk[65536];
    for (int64_t n; (n = coms::pack_io::readFully(file.get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    return xscreensaverPrefsFromDefaults(text);
}

void logLine(std::string_view key, std::string_view value) {
    if (!coms::LogHook) return;
    std::string line(key);
    line += value;
    coms::LogHook(line, true);
}

// The value of the first line with that key.
std::optional<std::string> logValue(std::string_view log, std::string_view key) {
    // A key with nothing after it gives an empty string, not nullopt: "Xscreensavermode:" alone
    // records that there was no "mode:" line before.
    for (std::string_view line : textLines(log))
        if (line.starts_with(key)) return std::string(line.substr(key.size()));
    return std::nullopt;
}

bool isTemporaryName(std::string_view name, std::string_view target) {
    // The length is tested first, which keeps the index into name in range. For ".xscreensaver"
    // (13 characters) a match has 20, as in ".xscreensaver.a1B2c3".
    if (name.size() != target.size() + 7 || !name.starts_with(target) || name[target.size()] != '.') return false;
    for (char c : name.substr(target.size() + 1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// What a replacement of the file killed before its rename left beside it: regular files named
// like it plus "." and six letters or digits, last written a while ago (one being written by a
// replacement running beside us stays).
void removeStaleCopies(const std::string& file) {
    constexpr time_t kQuietSeconds = 10;
    const std::string folder = platform::parentFolder(file);
    const std::string_view target = platform::lastComponent(file);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const time_t before = time(nullptr) - kQuietSeconds;
    while (const struct dirent* entry = readdir(dir)) {
        struct stat st;
        // A link with a matching name is judged by itself, not by its target, so S_ISREG leaves it
        // in place. Check and removal both go through the open folder, so they act in the same one
        // even if its path changes meanwhile.
        if (isTemporaryName(entry->d_name, target) &&
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime < before)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

std::string xscreensaverPrefsFile() { return platform::homeFolder() + "/.xscreensaver"; }

void selectInXScreenSaver(const InstallState& state) {
    if (platform::findProgram("xscreensaver").empty()) return;
    const std::string saver = state.folders.windows + "/" + state.screenSaverFile;
    const std::string line = xscreensaverProgramLine(state.title.value_or(""), saver);
    // An empty line means the title or path holds a character the preferences format cannot carry;
    // the file then stays untouched.
    if (line.empty()) return;
    addToXScreenSaverFile(xscreensaverPrefsFile(), appDefaultsFile(), line);
}

bool addToXScreenSaverFile(const std::string& file, const std::string& defaultsFile, const std::string& programLine) {
    removeStaleCopies(file);
    std::string text;
    const Found found = readRegularFile(file, text);
    if (found == Found::Other) return false;
    if (found == Found::Missing) text = defaultsText(defaultsFile);
    XScreenSaverEdit edit;
    const std::string edited = addToXScreenSaverPrefs(text, programLine, edit);
    // An empty programLine marks a one-line "programs:" list that was left alone. Logging starts
    // only after the replacement succeeded, so a false result leaves no lines for the undo to act
    // on.
    if (edit.programLine.empty() || !platform::replaceFileAtomically(file, edited)) return false;
    logLine(kFileKey, file);
    logLine(kProgramKey, edit.programLine);
    logLine(kModeKey, edit.oldMode);
    logLine(kSelectedKey, edit.oldSelected);
    logLine(kListKey, edit.addedProgramsList ? "1" : "0");
    // Remembers that the file did not exist before, which is what permits the undo to delete it.
    logLine(kMadeKey, found == Found::Missing ? "1" : "0");
    return true;
}

void undoXScreenSaverLines(std::string_view log) { undoXScreenSaverLines(log, appDefaultsFile()); }

void undoXScreenSaverLines(std::string_view log, const std::string& defaultsFile) {
    const std::optional<std::string> file = logValue(log, kFileKey);
    // The logged path is acted on only when it is the current user's own preferences file, so a
    // log naming another path changes nothing.
    if (!file || *file != xscreensaverPrefsFile()) return;
    removeStaleCopies(*file);
    XScreenSaverEdit edit;
    edit.programLine = logValue(log, kProgramKey).value_or("");
    edit.oldMode = logValue(log, kModeKey).value_or("");
    edit.oldSelected = logValue(log, kSelectedKey).value_or("");
    edit.addedProgramsList = logValue(log, kListKey).value_or("0") == "1";
    std::string text;
    if (edit.programLine.empty() || readRegularFile(*file, text) != Found::Regular) return;
    // A file made by the installation is deleted only if the text without our edit equals the
    // defaults converted afresh. If the user has since picked another mode, that line survives the
    // restore, the texts differ and the file is kept. Without any difference from what was read,
    // nothing is rewritten.
    const std::string restored = removeFromXScreenSaverPrefs(text, edit);
    // A file we made that holds nothing of the user's goes again.
    if (logValue(log, kMadeKey).value_or("0") == "1" && restored == defaultsText(defaultsFile))
        unlink(file->c_str());
    else if (restored != text)
        platform::replaceFileAtomically(*file, restored);
}

}  // namespace setup
