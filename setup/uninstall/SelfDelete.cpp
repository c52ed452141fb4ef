/*
 * Writes a fixed shell script to a uniquely named file, closes it, and hands the paths to remove
 * to a detached shell as arguments; the script file is unlinked here only when that fails.
 */
#include "setup/uninstall/SelfDelete.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/shell/Process.h"

namespace setup {

// The -L test catches a dangling link, which -e reports as absent. The last loop stops at the
// first rmdir that fails, so nested folders must be passed deepest first.
const char* selfDeleteScript() {
    return "#!/bin/sh\n"
           "program=$1\n"
           "shift\n"
           "tries=0\n"
           "while [ -e \"$program\" ] || [ -L \"$program\" ]; do\n"
           "  rm -f -- \"$program\"\n"
           "  tries=$((tries + 1))\n"
           "  [ \"$tries\" -ge 600 ] && break\n"
           "  [ -e \"$program\" ] && sleep 0.1\n"
           "done\n"
           "rm -f -- \"$0\"\n"
           "for folder in \"$@\"; do rmdir -- \"$folder\" 2>/dev/null || break; done\n";
}

bool startSelfDelete(const std::string& programPath, const std::string& folder,
                     const std::vector<std::string>& emptyFolders) {
    std::string script = folder + "/DelUS.XXXXXX";
    int fd = mkstemp(script.data());
    if (fd < 0) return false;
    const char* text = selfDeleteScript();
    const size_t length = std::strlen(text);
    // A short write counts as failure, so a truncated script is never started.
    bool ok = ::write(fd, text, length) == static_cast<ssize_t>(length);
    ok = ::close(fd) == 0 && ok;
    platform::SpawnOptions options;
    options.workingFolder = "/";
    options.detached = true;
    options.idle = true;
    std::vector<std::string> argv{"/bin/sh", script, programPath};
    argv.insert(argv.end(), emptyFolders.begin(), emptyFolders.end());
    if (ok && platform::spawnProcess(argv, options) > 0) return true;
    ::unlink(script.c_str());
    return false;
}

}  // namespace setup
