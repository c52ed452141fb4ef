#include "setup/builder/PackBuilder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"

namespace setup {
namespace {

std::string packProblem(const coms::PackFile& pack, const char* what) {
    std::string reason = pack.lastError();
    return std::string(what) + (reason.empty() ? "" : ": " + reason);
}

bool appendFile(const std::string& from, int out) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<char> chunk(coms::kPackCopyChunk);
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
    ::close(in);
    return ok;
}

// program + pack -> output, through a temporary file renamed into place.
bool joinFiles(const std::string& program, const std::string& pack, const std::string& output) {
    std::string temp = output + ".XXXXXX";
    int out = mkstemp(temp.data());
    if (out < 0) return false;
    bool ok = appendFile(program, out) && appendFile(pack, out) && fchmod(out, 0755) == 0;
    ok = ::close(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), output.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

std::string buildPackDat() {
    coms::PackFile pack;
    if (pack.buildTree("pack") == 0) return packProblem(pack, "There is no folder \"pack\" to pack");
    if (!pack.write("pack.dat")) return packProblem(pack, "pack.dat could not be written");
    return {};
}

std::string buildSelfInstaller(const char* selfPath) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    const std::string folder = platform::parentFolder(self);
    if (self.empty() || !platform::setCurrentDirectory(folder)) return "The program's folder cannot be entered";
    coms::PackFile pack;
    if (pack.buildTree(nullptr) == 0)
        return packProblem(pack, "The program's folder must hold exactly one folder to pack");
    std::string problem;
    if (!pack.write("test.pck")) {
        problem = packProblem(pack, "test.pck could not be written");
    } else if (!joinFiles(self, folder + "/test.pck", folder + "/test.exe")) {
        problem = "test.exe could not be written";
    }
    std::remove((folder + "/test.pck").c_str());
    return problem;
}

}  // namespace setup
