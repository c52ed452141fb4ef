/*
 * Reads the fixed-width tag block at the end of a file or buffer and turns its raw fields into
 * display text. ReadMp3Tag fetches the last 128 bytes and hands them to readMp3TagBytes, which
 * checks the marker and cuts out the fields. The fields stay raw bytes in the record, so callers
 * pass them through tagFieldText before showing them.
 */
#include "alarm/taginfo/Mp3Tag.h"

#include <fstream>

namespace dawnbell {
namespace {

struct FieldLayout {
    std::string Mp3TagFields::*field;
    std::size_t offset;
    std::size_t width;
};

// The fields follow one another without gaps: each offset is the previous offset plus its width,
// as in 3 + 30 = 33, and the last ends at 127 + 1 = 128, the block size.
constexpr FieldLayout kLayout[] = {
    {&Mp3TagFields::Tag, 0, 3},     {&Mp3TagFields::Title, 3, 30}, {&Mp3TagFields::Artist, 33, 30},
    {&Mp3TagFields::Album, 63, 30}, {&Mp3TagFields::Year, 93, 4},  {&Mp3TagFields::Comment, 97, 30},
    {&Mp3TagFields::Genre, 127, 1},
};

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned minimum = 0, code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the field makes the whole field invalid, so
        // tagFieldText then reads all of it as Latin-1.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(next)) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused,
        // while C3 A9 gives 0xE9 and passes.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

bool readMp3TagBytes(const std::uint8_t* data, std::size_t size, Mp3TagFields& tag) {
    tag = Mp3TagFields{};
    // The size must be checked before the subtraction below, which would wrap around for a shorter
    // buffer.
    if (!data || size < kId3v1Size) return false;
    const auto* block = reinterpret_cast<const char*>(data + size - kId3v1Size);
    if (std::string_view(block, 3) != "TAG") return false;
    for (const FieldLayout& layout : kLayout) (tag.*layout.field).assign(block + layout.offset, layout.width);
    return true;
}

bool ReadMp3Tag(const std::string& path, Mp3TagFields& tag) {
    // Clearing first means that each early return leaves spaces rather than the previous file's
    // tag.
    tag = Mp3TagFields{};
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    // The file was opened at its end, so the position is its length. A failed tellg gives -1,
    // which the next test also turns away.
    const std::streamoff length = file.tellg();
    if (length < static_cast<std::streamoff>(kId3v1Size)) return false;
    std::uint8_t block[kId3v1Size];
    file.seekg(length - static_cast<std::streamoff>(kId3v1Size));
    if (!file.read(reinterpret_cast<char*>(block), kId3v1Size)) return false;
    return readMp3TagBytes(block, kId3v1Size, tag);
}

std::string tagFieldText(std::string_view field) {
    std::string text;
    if (isValidUtf8(field)) {
        text.assign(field);
    } else {
        for (char c : field) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                text.push_back(c);
            } else {
                // Latin-1 bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC3 and 0xA9.
                text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }
    }
    // NUL is valid in both readings, so one pass after either branch replaces it.
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

}  // namespace dawnbell
