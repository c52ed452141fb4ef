// Any bytes as a pack file: open, check its digest, walk the table, read a few entries,
// extract one entry and the whole tree into a fresh folder that is removed afterwards.
#include "coms/pack/PackFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Never destroyed, so that the exit handler below can still use it.
const std::string& workFolder() {
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_pack.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return new std::string(pattern);
    }();
    return *folder;
}

void removeWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(workFolder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool cleanupRegistered = std::atexit(removeWorkFolder) == 0;
    (void)cleanupRegistered;
    const std::string input = workFolder() + "/input";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    coms::PackFile pack;
    if (pack.open(input.c_str()) == 0) return 0;
    std::string detail;
    pack.checkDigest(detail);

    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    const auto& records = pack.records();
    for (size_t i = 0; i < records.size() && i < 4; ++i) {
        std::string name(records[i].name, strnlen(records[i].name, sizeof records[i].name));
        pack.readEntry(name, buffer, count);
        pack.readEntry("x\\" + name, buffer, count, 3, 7);
        uint32_t sum = 0;
        pack.checksumEntry(static_cast<uint32_t>(i), sum);
        if (i == 1) pack.extractEntry((workFolder() + "/entry").c_str(), name);
    }
    pack.readEntry("no such entry", buffer, count);

    const std::string target = workFolder() + "/tree";
    std::filesystem::create_directory(target);
    pack.extractTree(target.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored);
    std::filesystem::remove(workFolder() + "/entry", ignored);
    return 0;
}
