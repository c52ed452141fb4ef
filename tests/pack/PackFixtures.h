// Test fixtures for packs: a pack encoder of the
// tests' own (independent of the module's writer) that can also build damaged packs.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

namespace packtest {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

inline std::string patterned(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

inline uint32_t byteSum(const std::string& bytes) {
    uint32_t sum = 0;
    for (unsigned char c : bytes) sum += c;
    return sum;
}

inline bool runningAsRoot() { return geteuid() == 0; }

struct Rec {
    std::string name;
    uint32_t isDirectory = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t next = 0;
    uint32_t prev = 0;
    uint32_t parent = 0;
    uint32_t firstChild = 0;
    std::optional<uint32_t> checksum = std::nullopt;  // none: the sum of the file's bytes, as a real pack holds
    bool terminated = true;                           // false: the name fills all 64 bytes without a zero
};

// Kept inverted so that the test program itself holds no signature (one test searches it).
inline const std::string& signatureBytes() {
    static const std::string sig = [] {
        static const unsigned char inverted[] = {0x23, 0x75, 0x98, 0xEA, 0xAA, 0x87, 0xA9, 0xDD,
                                                 0x55, 0x92, 0xCA, 0x0C, 0xA6, 0xCB, 0x5D, 0x11,
                                                 0xF3, 0xC4, 0xBA, 0xBE, 0xE5, 0x57, 0x93, 0xE9};
        volatile unsigned char flip = 0xFF;
        std::string bytes;
        for (unsigned char b : inverted) bytes.push_back(static_cast<char>(b ^ flip));
        return bytes;
    }();
    return sig;
}

inline void putWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline uint32_t wordAt(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A pack of the given records and data region; totalSize 0 means the pack's own size.
inline std::string encodePack(const std::vector<Rec>& records, const std::string& data, uint32_t totalSize = 0,
                              uint32_t recordCountOverride = UINT32_MAX) {
    std::string out = signatureBytes();
    const uint32_t own = static_cast<uint32_t>(44 + 96 * records.size() + data.size());
    putWord(out, 0);
    putWord(out, totalSize ? totalSize : own);
    putWord(out, recordCountOverride != UINT32_MAX ? recordCountOverride : static_cast<uint32_t>(records.size()));
    putWord(out, 0);
    putWord(out, 0);
    for (const Rec& r : records) {
        std::string name = r.terminated ? r.name : std::string(64, 'N');
        name.resize(64, '\0');
        out += name;
        uint32_t checksum = r.checksum.value_or(0);
        if (!r.checksum && r.isDirectory == 0 && uint64_t{r.offset} + r.size <= data.size())
            checksum = byteSum(data.substr(r.offset, r.size));
        for (uint32_t w : {checksum, r.isDirectory, r.offset, r.size, r.next, r.prev, r.parent, r.firstChild})
            putWord(out, w);
    }
    return out + data;
}

// The install payload of the format's example: root Rillmere with six files and the folder
// images holding sample.jpg. Data lies back to back in record order.
struct PayloadExample {
    std::vector<Rec> records;
    std::string data;
    std::vector<std::string> contents;  // indexed by record
};

inline PayloadExample payloadExample() {
    PayloadExample p;
    p.contents.resize(9);
    auto file = [&](uint32_t index, std::string name, std::string bytes, uint32_t next, uint32_t prev,
                    uint32_t parent) {
        Rec r{std::move(name)};
        r.offset = static_cast<uint32_t>(p.data.size());
        r.size = static_cast<uint32_t>(bytes.size());
        r.checksum = byteSum(bytes);
        r.next = next;
        r.prev = prev;
        r.parent = parent;
        p.data += bytes;
        p.contents[index] = bytes;
        return r;
    };
    Rec root{"Rillmere"};
    root.offset = 6;
    root.size = 1;
    Rec images{"images", 1, 0, 1, 8, 5, 0, 7};
    p.records.push_back(root);
    p.records.push_back(file(1, "installparam.txt", "Title:Rillmere\r\n", 2, 0, 0));
    p.records.push_back(file(2, "license.txt", patterned(3297, 2), 3, 1, 0));
    p.records.push_back(file(3, "pack.dat", patterned(100, 3), 4, 2, 0));
    p.records.push_back(file(4, "Rillmere.exe",
                             std::string("\x7f"
                                         "ELF",
                                         4) +
                                 patterned(600000, 4),
                             5, 3, 0));
    p.records.push_back(file(5, "Rillmere.ini", patterned(40, 5), 6, 4, 0));
    p.records.push_back(images);
    p.records.push_back(file(7, "sample.jpg", patterned(5000, 7), 0, 0, 6));
    p.records.push_back(file(8, "Readme.htm", "<html></html>", 0, 6, 0));
    return p;
}

}  // namespace packtest
