/*
 * Gathers two facts for display: how the needed space compares with the free space, and whether
 * one of a list of programs is running. The second comes from the executable links under /proc,
 * compared with full program paths.
 */
#include "setup/app/TargetFacts.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "setup/params/InstallState.h"

namespace setup {

namespace {

// Divides by 1000, not 1024, until the value is below 1000 or the unit is TB: 2345678 becomes
// 2345.678, then 2.345678, shown as "2.3 MB". Below 1000 the exact count is shown, as in "999
// bytes".
std::string sizeText(uint64_t bytes) {
    static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < std::size(kUnits)) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

}  // namespace

std::string spaceText(uint64_t needed, std::optional<uint64_t> free) {
    std::string text = sizeText(needed) + " needed";
    if (!free) return text;
    text += ", " + sizeText(*free) + " free";
    // Free space equal to the need counts as enough.
    if (*free < needed) text += ": not enough space in this folder";
    return text;
}

std::vector<std::string> productPrograms(const InstallState& state, const std::string& installFolder) {
    return {state.folders.windows + "/" + state.screenSaverFile, installFolder + "/" + state.programEntry};
}

bool anyRunning(const std::vector<std::string>& programs) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        // Process folders in /proc are named by their number; other entries are skipped.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        char target[PATH_MAX];
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        // readlink writes no terminating zero, so the path is built from the returned length.
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;  // another user's process, or one that just ended
        std::string path(target, static_cast<size_t>(length));
        // A program replaced while it runs still runs its old file.
        static constexpr std::string_view kDeleted = " (deleted)";
        if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
        // The match is on exact text, and the link holds an absolute path, so the programs must be
        // given as absolute paths too.
        if (std::find(programs.begin(), programs.end(), path) != programs.end()) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

}  // namespace setup
