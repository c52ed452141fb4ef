#include "setup/uninstall/UninstallerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "platform/fs/files.h"
#include "setup/shell/LogLine.h"

namespace setup {
namespace {

bool writeAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyPrefix(const std::string& from, uint64_t length, int out) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<uint8_t> chunk(coms::kPackCopyChunk);
    bool ok = true;
    while (ok && length > 0) {
        ssize_t n = ::read(in, chunk.data(), std::min<uint64_t>(length, chunk.size()));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0 && writeAll(out, chunk.data(), static_cast<size_t>(n));
        length -= ok ? static_cast<uint64_t>(n) : 0;
    }
    ::close(in);
    return ok;
}

// The link "uninstall.exe" -> "Uninstall.exe"; logged when it is (now) ours.
void makeLowerCaseLink(const std::string& installFolder) {
    const std::string link = installFolder + "/uninstall.exe";
    if (symlink("Uninstall.exe", link.c_str()) == 0) {
        logCopyfile(link);
        return;
    }
    char target[64];
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    if (n == 13 && std::memcmp(target, "Uninstall.exe", 13) == 0) logCopyfile(link);
}

}  // namespace

bool writeUninstaller(const std::string& installFolder, const std::function<std::string()>& logText,
                      const char* selfPath) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    coms::PackFile own;
    struct stat st;
    if (stat(self.c_str(), &st) != 0) return false;
    const uint64_t programBytes = own.open(self.c_str()) ? own.packStart() : static_cast<uint64_t>(st.st_size);

    const std::string file = installFolder + "/Uninstall.exe";
    int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (out < 0) return false;
    makeLowerCaseLink(installFolder);
    logCopyfile(file);
    const std::string log = logText();

    coms::pack_format::Head head;
    head.totalSize = static_cast<uint32_t>(programBytes + coms::kPackHeadSize + coms::kPackRecordSize + log.size());
    head.recordCount = 1;
    head.reserved2 = 1;
    coms::PackRecord record{};
    std::memcpy(record.name, "install.log", 11);
    record.size = static_cast<uint32_t>(log.size());

    const auto headBytes = coms::pack_format::encodeHead(head);
    bool ok = copyPrefix(self, programBytes, out) && writeAll(out, headBytes.data(), headBytes.size()) &&
              writeAll(out, &record, sizeof record) && writeAll(out, log.data(), log.size()) && fchmod(out, 0755) == 0;
    ok = ::close(out) == 0 && ok;
    return ok;
}

}  // namespace setup
