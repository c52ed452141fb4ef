// The pack: the suite's single-file archive of one folder tree.
//
// Layout (all integers unsigned 32-bit little-endian):
//   head       44 bytes: 24-byte signature, reserved0, totalSize, recordCount, reserved1, reserved2
//   directory  recordCount records of 96 bytes, depth-first pre-order, the packed folder first
//   data       file bytes back to back in record order
// A pack may follow other bytes in its file (an installer's program, an uninstaller): readers
// find it by the first signature within the first 2 MiB, where head and directory must lie.
// Everything read from a pack is outside input: names never leave the target folder, links
// outside the table or forming loops are refused, sizes past the end of the file stop the entry.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace coms {

struct PackRecord {
    char name[64];
    uint32_t checksum;
    uint32_t isDirectory;
    uint32_t offset;      // file: data offset; folder: subfolders inside; root: files inside
    uint32_t size;        // file: byte count; folder: files inside; root: subfolders inside
    uint32_t next;
    uint32_t prev;
    uint32_t parent;
    uint32_t firstChild;
};
static_assert(sizeof(PackRecord) == 96);

inline constexpr uint32_t kPackHeadSize = 44;
inline constexpr uint32_t kPackRecordSize = 96;
inline constexpr size_t kPackSearchWindow = 2 * 1024 * 1024;
inline constexpr size_t kPackCopyChunk = 256 * 1024;
inline constexpr uint32_t kPackMaxRecords = 10000;

// readEntry's answers.
enum EntrySource : int { kEntryNotFound = 0, kEntryFromPack = 1, kEntryFromFile = 2 };

// Process-wide hooks the installer's workers set while they extract; unset means silent.
// ProgressHook gets the fraction done (1.0 when all data is written). LogHook gets one line
// ("Makedir:/abs/path" or "Copyfile:/abs/path") and whether a line end is wanted.
using ProgressHookFn = std::function<void(float)>;
using LogHookFn = std::function<void(std::string_view line, bool newline)>;
extern ProgressHookFn ProgressHook;
extern LogHookFn LogHook;

class PackFile {
public:
    PackFile() = default;
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // Opens the first pack in a file (null: the running program). Returns the record count,
    // 0 when the file holds no pack.
    uint32_t open(const char* path);

    // Reads the entry named by the last component of path (case-insensitive, last match wins),
    // else the loose file at path. limit 0: buffer becomes the whole entry plus one zero byte
    // past its end; otherwise at most limit bytes go into buffer (grown to limit if smaller),
    // unterminated. count receives the bytes read. Answers an EntrySource; on kEntryNotFound
    // buffer and count are untouched.
    int readEntry(std::string_view path, std::vector<uint8_t>& buffer, uint32_t& count,
                  uint32_t start = 0, uint32_t limit = 0);

    // Copies the first entry whose whole name matches (case-insensitive) to outPath.
    // 1 when found (even if outPath could not be created), 0 otherwise.
    int extractEntry(const char* outPath, std::string_view name);

    // Recreates the tree inside target; returns the file bytes written.
    uint64_t extractTree(const char* target);

    // Fills the record table by walking a folder (null: the single non-dot subfolder of the
    // current folder). Returns the record count, 0 when there is nothing to pack.
    uint32_t buildTree(const char* folder);

    // Writes the table and the files it names to outPath (null: root name + ".pck").
    // Returns false when the output could not be written whole.
    bool write(const char* outPath);

    uint32_t recordCount() const { return recordCount_; }
    uint32_t totalSize() const { return totalSize_; }
    uint32_t reserved2() const { return reserved2_; }
    void setReserved2(uint32_t value) { reserved2_ = value; }
    void setTotalSize(uint32_t value) { totalSize_ = value; }
    uint64_t dataRegion() const { return dataRegion_; }
    const std::vector<PackRecord>& records() const { return records_; }
    std::vector<PackRecord>& records() { return records_; }

private:
    std::string outputPath_;
    uint32_t totalSize_ = 0;
    uint32_t recordCount_ = 0;
    uint32_t reserved1_ = 0;
    uint32_t reserved2_ = 0;
    uint64_t dataRegion_ = 0;
    std::FILE* file_ = nullptr;
    std::vector<PackRecord> records_;
};

}  // namespace coms
