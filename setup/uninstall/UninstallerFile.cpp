#include "setup/uninstall/UninstallerFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/FolderFiles.h"
#include "coms/pack/PackIo.h"
#include "platform/fs/files.h"
#include "setup/files/FileCopy.h"
#include "setup/shell/LogLine.h"

namespace setup {
namespace {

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
    coms::pack_io::AtomicOutput output;
    std::string error;
    if (!output.create(file, error)) return false;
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

    const int out = output.fd();
    const auto headBytes = coms::pack_format::encodeHead(head);
    return appendFileTo(self, out, programBytes) && coms::pack_io::writeAll(out, headBytes.data(), headBytes.size()) &&
           coms::pack_io::writeAll(out, &record, sizeof record) && coms::pack_io::writeAll(out, log.data(), log.size()) &&
           fchmod(out, 0755) == 0 && output.commit(error);
}

}  // namespace setup
