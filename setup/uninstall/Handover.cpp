#include "setup/uninstall/Handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/fs/files.h"
#include "platform/shell/process.h"
#include "setup/params/InstallState.h"

namespace setup {
namespace {

bool makeFolders(const std::string& folder) {
    for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        std::string prefix = folder.substr(0, cut);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (cut == std::string::npos) break;
    }
    return platform::isDirectory(folder);
}

// Copies a file through a temporary name in the destination folder, then renames it over the
// destination, so an interrupted copy never stands as a whole program.
bool copyProgram(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string temp = to + ".XXXXXX";
    int out = mkstemp(temp.data());
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> chunk(256 * 1024);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, chunk.data() + done, static_cast<size_t>(n - done));
            ok = w > 0;
            done += ok ? w : 0;
        }
        if (!ok) break;
    }
    ok = fchmod(out, 0700) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (ok && std::rename(temp.c_str(), to.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

std::string handoverFolder(const InstallState& state) {
    if (makeFolders(state.folders.temp)) return state.folders.temp;
    if (platform::isDirectory(state.folders.windows)) return state.folders.windows;
    return {};
}

pid_t startSecondPhase(const InstallState& state, bool unattended, const char* selfPath) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    const std::string folder = handoverFolder(state);
    if (self.empty() || folder.empty()) return -1;
    const std::string copy = folder + "/uninstallsecond.exe";
    if (!copyProgram(self, copy)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::vector<std::string> argv{copy};
    if (unattended) argv.push_back("--unattended");
    argv.push_back("/uninstallsecond");
    platform::SpawnOptions options;
    options.workingFolder = folder;
    options.detached = !unattended;
    return platform::spawnProcess(argv, options);
}

}  // namespace setup
