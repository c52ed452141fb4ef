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
//
// No operation changes the process's current directory: paths are built explicitly, with "/".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace coms {

struct PackRecord {
    char name[64];
    uint32_t checksum;
    uint32_t isDirectory;
    uint32_t offset;  // file: data offset; folder: subfolders inside; root: files inside
    uint32_t size;    // file: byte count; folder: files inside; root: subfolders inside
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
inline constexpr size_t kPackMaxNameLength = 63;

// What checkDigest found: the pack's SHA-256 (see PackDigest.h) matches, the pack is older
// than the digest and has none, its bytes differ from what was built, it is shorter than it
// was built, or it could not be read.
enum class DigestCheck { Matches, Absent, Differs, CutShort, Unreadable };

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
    // 0 when the file holds no pack (any pack held before is dropped either way).
    uint32_t open(const char* path);

    // Reads the file entry named by the last component of path ("/" or "\"; case-insensitive,
    // last match wins), else the loose file at path. limit 0: buffer becomes the bytes read
    // plus one zero byte past them; otherwise at most limit bytes go into buffer (grown to hold
    // them if smaller), unterminated. Reads stop at the end of the file, so a damaged size never
    // allocates more than the file holds. count receives the bytes read. Answers an EntrySource;
    // on kEntryNotFound buffer and count are untouched.
    int readEntry(std::string_view path, std::vector<uint8_t>& buffer, uint32_t& count, uint32_t start = 0,
                  uint32_t limit = 0);

    // Copies the first file entry whose whole name matches (case-insensitive) to outPath.
    // 1 when found (even if outPath could not be written), 0 otherwise.
    int extractEntry(const char* outPath, std::string_view name);

    // Recreates the tree inside target; returns the file bytes written. Unsafe entries are
    // refused (see lastError()); a broken link stops the extraction where it is.
    uint64_t extractTree(const char* target);

    // Fills the record table by walking a folder (null: the single non-dot subfolder of the
    // current folder), dropping any open pack. Returns the record count, 0 when there is
    // nothing to pack or the tree does not fit the format (lastError() says why; it also
    // lists folders that could not be read and were packed empty).
    uint32_t buildTree(const char* folder);

    // Writes the table and the files it names to outPath (null: root name + ".pck"), through a
    // temporary file renamed into place at the end, with the pack's SHA-256 (unless the root's
    // name is too long to leave it room; lastError() then says so). Returns false, leaving no output, when the
    // pack could not be written whole.
    bool write(const char* outPath);
    // The same pack appended to the first programBytes bytes of the file program, in one
    // executable file: a self-installing program, written without an intermediate pack file.
    bool writeAppended(const char* outPath, const std::string& program, uint64_t programBytes);

    // Reads the whole pack once (a few threads, each its own pieces) and compares it with its
    // SHA-256; detail says how it differs.
    DigestCheck checkDigest(std::string& detail) const;
    bool hasDigest() const;

    // Sums an entry's data bytes as its checksum field would. False when the entry is not a
    // file of the open pack or its data runs past the end of the file.
    bool checksumEntry(uint32_t index, uint32_t& sum) const;

    // What went wrong in the last operation, empty when nothing did. Refused entries of an
    // extraction are listed one per line.
    const std::string& lastError() const { return lastError_; }

    // The uninstaller's pack: its one record is a file (the install log), not a folder, and
    // reserved2 says so. Extraction writes it as a file in the target.
    bool holdsOneFile() const { return reserved2_ == 1 && records_.size() == 1 && records_[0].isDirectory == 0; }

    uint32_t recordCount() const { return static_cast<uint32_t>(records_.size()); }
    uint32_t totalSize() const { return totalSize_; }
    uint32_t reserved2() const { return reserved2_; }
    void setReserved2(uint32_t value) { reserved2_ = value; }
    void setTotalSize(uint32_t value) { totalSize_ = value; }
    bool isOpen() const { return fd_ >= 0; }
    // File position of the signature and of the data region of the open (or last written) pack.
    uint64_t packStart() const { return packStart_; }
    uint64_t dataRegion() const { return dataRegion_; }
    uint64_t fileSize() const { return fileSize_; }
    const std::vector<PackRecord>& records() const { return records_; }
    std::vector<PackRecord>& records() { return records_; }

private:
    void close();
    bool writePack(const char* outPath, const std::string& program, uint64_t programBytes);
    int readFromPack(uint32_t index, std::vector<uint8_t>& buffer, uint32_t& count, uint32_t start, uint32_t limit);

    uint32_t totalSize_ = 0;
    uint32_t reserved1_ = 0;
    uint32_t reserved2_ = 0;
    uint64_t packStart_ = 0;
    uint64_t dataRegion_ = 0;
    uint64_t fileSize_ = 0;
    int fd_ = -1;
    std::vector<PackRecord> records_;
    std::string sourceFolder_;  // set by buildTree: where write finds the files
    std::string lastError_;
};

}  // namespace coms
