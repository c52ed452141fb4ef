// The ID3v1 tag at the end of a media file.
//
// Contract: the tag is the file's last 128 bytes and counts only when they begin with
// exactly "TAG" (upper case). Each field keeps the tag's own width, padding included (trailing
// spaces and NULs are not removed); without a tag every field is spaces. A file that cannot be
// opened or read, or is shorter than 128 bytes, has no tag. Only those 128 bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dawnbell {

constexpr std::size_t kId3v1Size = 128;

struct Mp3TagFields {
    std::string Tag = std::string(3, ' ');
    std::string Title = std::string(30, ' ');
    std::string Artist = std::string(30, ' ');
    std::string Album = std::string(30, ' ');
    std::string Year = std::string(4, ' ');
    std::string Comment = std::string(30, ' ');
    std::string Genre = std::string(1, ' ');
};

// Reads the tag from the last 128 bytes of `data`; returns TagFound. Without a tag, `tag`
// becomes all spaces.
bool readMp3TagBytes(const std::uint8_t* data, std::size_t size, Mp3TagFields& tag);

// Fills `tag` from the file at path; returns TagFound.
bool ReadMp3Tag(const std::string& path, Mp3TagFields& tag);

// A field as display text (UTF-8): valid UTF-8 as it is, anything else read as Latin-1;
// NULs become spaces, so padding shows as spaces and never cuts the text.
std::string tagFieldText(std::string_view field);

}  // namespace dawnbell
