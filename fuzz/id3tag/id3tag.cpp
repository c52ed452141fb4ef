// The ID3v1 reader and the display conversion on arbitrary file tails.
#include "alarm/taginfo/Mp3Tag.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dawnbell::Mp3TagFields tag;
    dawnbell::readMp3TagBytes(data, size, tag);
    // Checked for every input, so the reader must leave fields of full width even when the bytes
    // hold no tag.
    if (tag.Title.size() != 30 || tag.Artist.size() != 30 || tag.Album.size() != 30 || tag.Year.size() != 4 ||
        tag.Comment.size() != 30 || tag.Genre.size() != 1)
        std::abort();
    // Zero bytes are ruled out only in the converted text, not in the raw fields.
    for (const std::string* field : {&tag.Title, &tag.Artist, &tag.Album, &tag.Comment})
        if (dawnbell::tagFieldText(*field).find('\0') != std::string::npos) std::abort();
    return 0;
}
