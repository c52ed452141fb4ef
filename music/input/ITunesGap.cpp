/*
 * Walks the frames of an ID3v2 tag with plain file reads until a comment described "iTunSMPB"
 * turns up, then parses its hexadecimal words. ReadITunesGap steers by the sizes SizeOf decodes,
 * DescribedText reduces a comment to ASCII, and ParseITunSMPB checks the numbers. Failed reads and
 * malformed data end in an empty result.
 */
#include "music/input/ITunesGap.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace music {

namespace {

constexpr uint8_t kUnsynchronised = 0x80, kExtendedHeader = 0x40;
// A comment longer than this is no gapless record.
constexpr uint32_t kLongestComment = 4096;

// Big-endian; a sync-safe byte carries seven bits. The bytes 00 00 02 01 make 257 when sync-safe
// and 513 when not.
uint32_t SizeOf(const uint8_t* p, int bytes, bool syncSafe) {
    uint32_t size = 0;
    for (int i = 0; i < bytes; ++i) size = (size << (syncSafe ? 7 : 8)) | (syncSafe ? p[i] & 0x7F : p[i]);
    return size;
}

// The comment's body after its encoding and language as 8-bit text: UTF-16 units above 127 and
// the byte-order mark are dropped, which leaves the ASCII a gapless record is written in. The
// description and the text are split at the first terminator.
bool DescribedText(const std::vector<uint8_t>& body, std::string& description, std::string& text) {
    if (body.size() < 4) return false;
    const uint8_t encoding = body[0];
    std::string narrow;
    std::vector<bool> ends;
    if (encoding == 1 || encoding == 2) {
        // Encoding 1 is read as little-endian until a byte-order mark says otherwise. The bytes FE
        // FF then read as 0xFFFE, which flips the order for the units that follow.
        bool bigEndian = encoding == 2;
        for (size_t at = 4; at + 1 < body.size(); at += 2) {
            const uint16_t unit = bigEndian ? (body[at] << 8 | body[at + 1]) : (body[at + 1] << 8 | body[at]);
            if (unit == 0xFEFF) continue;
            if (unit == 0xFFFE) {
                bigEndian = !bigEndian;
                continue;
            }
            if (unit < 128) narrow.push_back(static_cast<char>(unit));
        }
    } else {
        narrow.assign(body.begin() + 4, body.end());
    }
    const size_t end = narrow.find('\0');
    if (end == std::string::npos) return false;
    description = narrow.substr(0, end);
    text = narrow.substr(end + 1);
    return true;
}

}  // namespace

// The first word is read but not used. In the header's example 240, 3C4 and AC44 give delay 576,
// padding 964 and 44100 samples.
std::optional<ITunesGap> ParseITunSMPB(const std::string& text) {
    std::istringstream words(text);
    uint64_t values[4] = {};
    for (uint64_t& value : values)
        if (!(words >> std::hex >> value)) return std::nullopt;
    // A record with zero samples must not get through: SongTrim would take its length from a frame
    // count of 0 and cut the whole song away.
    if (values[3] == 0 || values[1] > 0xFFFFFFFFu || values[2] > 0xFFFFFFFFu) return std::nullopt;
    return ITunesGap{static_cast<uint32_t>(values[1]), static_cast<uint32_t>(values[2]), values[3]};
}

std::optional<ITunesGap> ReadITunesGap(FILE* file, uint64_t tagBytes) {
    uint8_t head[10];
    if (fseek(file, 0, SEEK_SET) != 0 || fread(head, 1, sizeof head, file) != sizeof head) return std::nullopt;
    const int version = head[3];
    // Unsynchronisation inserts bytes, and an extended header sits where the first frame is
    // expected, so the walk from byte 10 would go astray.
    if (version < 2 || version > 4 || (head[5] & (kUnsynchronised | kExtendedHeader))) return std::nullopt;
    // Version 2.2 frames have three-letter names and three-byte sizes; 2.4 sizes are sync-safe.
    const int nameBytes = version == 2 ? 3 : 4, headerBytes = version == 2 ? 6 : 10;
    const char* comment = version == 2 ? "COM" : "COMM";
    for (uint64_t at = 10; at + static_cast<uint64_t>(headerBytes) <= tagBytes;) {
        uint8_t frame[10];
        if (fread(frame, 1, static_cast<size_t>(headerBytes), file) != static_cast<size_t>(headerBytes) ||
            frame[0] == 0)
            return std::nullopt;
        // The size field is as wide as the name, three or four bytes, so nameBytes serves as both
        // its offset and its length.
        const uint32_t size = SizeOf(frame + nameBytes, nameBytes, version == 4);
        at += static_cast<uint64_t>(headerBytes) + size;
        // The frame's end is checked before its body is read or skipped, so a false size cannot
        // lead the walk out of the tag.
        if (at > tagBytes) return std::nullopt;
        if (memcmp(frame, comment, static_cast<size_t>(nameBytes)) != 0 || size > kLongestComment) {
            if (fseek(file, static_cast<long>(size), SEEK_CUR) != 0) return std::nullopt;
            continue;
        }
        std::vector<uint8_t> body(size);
        if (fread(body.data(), 1, size, file) != size) return std::nullopt;
        std::string description, text;
        // The first comment so described decides: if its text does not parse, no later one is
        // tried.
        if (DescribedText(body, description, text) && description == "iTunSMPB") return ParseITunSMPB(text);
    }
    return std::nullopt;
}

}  // namespace music
