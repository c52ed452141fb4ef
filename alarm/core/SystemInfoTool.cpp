/*
 * Picks the program to start by trying sources in order and returning the first that answers: a
 * full path in the registry, a registry folder joined to a fixed file name, then the desktop tools
 * along the search path. The search reaches the machine only through the two callbacks and the
 * path text in the lookup, so it keeps no state and can run against made-up answers.
 */
#include "alarm/core/SystemInfoTool.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/registry/Registry.h"

namespace dawnbell {
namespace {

// Desktop programs that show what the machine is made of, in order of preference.
constexpr const char* kDesktopTools[] = {"hardinfo2", "hardinfo", "kinfocenter", "gnome-system-monitor",
                                         "mate-system-monitor"};

// Cuts the path at each colon and returns the first folder with a runnable file of that name. For
// "/usr/bin:bin" it tries /usr/bin/NAME and skips bin.
std::string onPath(const SystemInfoLookup& lookup, std::string_view name) {
    std::string_view rest = lookup.searchPath;
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') continue;  // never run from a relative folder
        std::string candidate = std::string(folder) + "/" + std::string(name);
        if (lookup.isExecutable(candidate)) return candidate;
    }
    return {};
}

}  // namespace

std::string findSystemInfoTool(const SystemInfoLookup& lookup) {
    if (auto path = lookup.machineValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"); path && !path->empty())
        return *path;
    if (auto folder = lookup.machineValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO"); folder) {
        std::string candidate = *folder + "/MSINFO32.EXE";
        if (lookup.isExecutable(candidate)) return candidate;
    }
    // Tools form the outer loop, so a preferred tool late in the path beats a lesser one early in
    // it.
    for (const char* tool : kDesktopTools)
        if (std::string found = onPath(lookup, tool); !found.empty()) return found;
    return {};
}

SystemInfoLookup systemInfoLookupHere() {
    SystemInfoLookup lookup;
    lookup.machineValue = [](std::string_view key, std::string_view name) -> std::optional<std::string> {
        std::unique_ptr<platform::RegistryKey> opened;
        // Any status but Ok counts as absent, which sends the search on to its next source.
        if (platform::RegistryKey::open(platform::Hive::LocalMachine, key, platform::RegAccess::Read, opened) !=
            platform::RegStatus::Ok)
            return std::nullopt;
        std::string value;
        if (opened->readString(name, value) != platform::RegStatus::Ok) return std::nullopt;
        return value;
    };
    const char* path = std::getenv("PATH");
    lookup.searchPath = path ? path : "";
    lookup.isExecutable = [](const std::string& file) { return ::access(file.c_str(), X_OK) == 0; };
    return lookup;
}

}  // namespace dawnbell
