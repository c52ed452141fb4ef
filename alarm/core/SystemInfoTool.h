// Finding the system-information tool the About box starts: the machine-wide registry
// values that name it first, then a desktop system-information program on PATH.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dawnbell {

struct SystemInfoLookup {
    // A text value under a key of the machine-wide hive; nullopt when it is not there.
    std::function<std::optional<std::string>(std::string_view key, std::string_view name)> machineValue;
    // The PATH variable to search.
    std::string searchPath;
    // Whether a file exists and may be run.
    std::function<bool(const std::string&)> isExecutable;
};

// The program to start, or empty text when there is none.
std::string findSystemInfoTool(const SystemInfoLookup& lookup);

// The lookup on this machine: the registry, $PATH and access(2).
SystemInfoLookup systemInfoLookupHere();

}  // namespace dawnbell
