/*
 * Splits zero-separated text into strings, for play lists and for the process's own command line.
 */
#include "music/core/PlayList.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace music {

std::vector<std::string> SplitPlayList(const std::string& playList) {
    std::vector<std::string> paths;
    size_t at = 0;
    while (at < playList.size()) {
        const size_t end = playList.find('\0', at);
        const size_t stop = end == std::string::npos ? playList.size() : end;
        if (stop == at) break;
        paths.emplace_back(playList, at, stop - at);
        // Steps over the zero byte: for "a", 0, "bc", 0, 0 the entries start at 0 and 2, and the
        // empty one at 5 ends the loop.
        at = stop + 1;
    }
    return paths;
}

void ProcessArguments(int& argc, char**& argv) {
    static std::once_flag once;
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    std::call_once(once, [] {
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\0', at);
            const size_t stop = end == std::string::npos ? text.size() : end;
            // Empty arguments are kept here, unlike empty play list entries.
            arguments.emplace_back(text, at, stop - at);
            at = stop + 1;
        }
        // Pointers are taken once the vector is complete, because its growth could move the
        // strings. The closing null is not counted in argc.
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    });
    argc = static_cast<int>(arguments.size());
    argv = pointers.data();
}

}  // namespace music
