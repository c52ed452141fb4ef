/*
 * Deletes the launchers in an autostart folder whose program lies below the installation folder.
 * Each ".desktop" name is read by entryText, reduced to its program by programOf and compared by
 * prefix. An entry that cannot be read gives an empty text, which never matches, so it stays.
 */
#include "setup/uninstall/LoginStarts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/shell/DesktopEntry.h"

namespace setup {
namespace {

constexpr off_t kLargestEntry = 64 * 1024;  // a launcher is a few lines; more is not ours

// The entry's text, "" when it is no regular file of launcher size.
std::string entryText(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestEntry) {
        text.resize(static_cast<size_t>(info.st_size));
        // A short read drops the text, so no entry is judged by part of its content.
        if (read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) text.clear();
    }
    close(fd);
    return text;
}

std::string programOf(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // The first Exec line decides; later ones are not looked at.
        if (line.starts_with("Exec=")) return platform::execProgram(line.substr(5));
        at = end + 1;
    }
    return {};
}

bool endsWith(std::string_view name, std::string_view tail) {
    return name.size() > tail.size() && name.substr(name.size() - tail.size()) == tail;
}

}  // namespace

void removeLoginStartsInto(const std::string& autostartFolder, const std::string& installFolder) {
    if (installFolder.empty() || autostartFolder.empty()) return;
    const int folder = open(autostartFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // folder stays usable for openat and unlinkat.
    const int listing = dup(folder);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir && listing >= 0) close(listing);
    // With the slash, "/opt/App" does not match a program in "/opt/App2".
    const std::string inside = installFolder + "/";
    while (dir) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        if (!endsWith(entry->d_name, ".desktop")) continue;
        if (programOf(entryText(folder, entry->d_name)).starts_with(inside)) unlinkat(folder, entry->d_name, 0);
    }
    if (dir) closedir(dir);
    close(folder);
}

}  // namespace setup
