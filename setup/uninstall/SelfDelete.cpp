#include "setup/uninstall/SelfDelete.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/shell/process.h"

namespace setup {

const char* selfDeleteScript() {
    return "#!/bin/sh\n"
           "tries=0\n"
           "while [ -e \"$1\" ] || [ -L \"$1\" ]; do\n"
           "  rm -f -- \"$1\"\n"
           "  tries=$((tries + 1))\n"
           "  [ \"$tries\" -ge 600 ] && break\n"
           "  [ -e \"$1\" ] && sleep 0.1\n"
           "done\n"
           "rm -f -- \"$0\"\n";
}

bool startSelfDelete(const std::string& programPath, const std::string& folder) {
    std::string script = folder + "/DelUS.XXXXXX";
    int fd = mkstemp(script.data());
    if (fd < 0) return false;
    const char* text = selfDeleteScript();
    const size_t length = std::strlen(text);
    bool ok = ::write(fd, text, length) == static_cast<ssize_t>(length);
    ok = ::close(fd) == 0 && ok;
    platform::SpawnOptions options;
    options.workingFolder = "/";
    options.detached = true;
    options.idle = true;
    if (ok && platform::spawnProcess({"/bin/sh", script, programPath}, options) > 0) return true;
    ::unlink(script.c_str());
    return false;
}

}  // namespace setup
