/*
 * Finds a picture's bytes by name, in the pack or on disk, and hands them to the decoder its
 * extension calls for. loadPicture picks the decoder, readAndDecode fetches the bytes through
 * readFile, and setPicturePack decides where readFile looks. The pack pointer and its lock are the
 * only state the calls share.
 */
#include "screensaver/loaders/LoadPicture.h"

#include <mutex>
#include <string>
#include <vector>

#include "coms/pack/PackFile.h"
#include "screensaver/loaders/DecodeBmp.h"
#include "screensaver/loaders/DecodeJpeg.h"

namespace screensaver {

namespace {

// The entry's pack and the lock every read of it takes (a PackFile keeps one file position).
struct PackAccess {
    std::mutex lock;
    coms::PackFile* pack = nullptr;
};

PackAccess& packAccess() {
    static PackAccess access;
    return access;
}

// Holds the lock for the read alone; the bytes land in the caller's vector, so decoding runs
// outside it and two threads can decode at once.
bool readFile(std::string_view name, std::vector<uint8_t>& bytes, uint32_t& count) {
    PackAccess& access = packAccess();
    std::lock_guard guard(access.lock);
    if (access.pack != nullptr) return access.pack->readEntry(name, bytes, count, 0, 0) != coms::kEntryNotFound;
    coms::PackFile diskOnly;  // unopened: reads loose files only
    return diskOnly.readEntry(name, bytes, count, 0, 0) != coms::kEntryNotFound;
}

// Only the text is folded to lower case, so the extension has to be passed in lower case.
bool endsWithoutCase(std::string_view text, std::string_view extension) {
    if (text.size() < extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        char c = text[text.size() - extension.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

template <typename Decoder>
std::optional<Picture> readAndDecode(std::string_view name, Decoder decode) {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    if (!readFile(name, bytes, count)) return std::nullopt;
    return decode(std::span<const uint8_t>(bytes.data(), std::min<size_t>(count, bytes.size())));
}

}  // namespace

// Waits for a read in progress, so once this returns no read here still uses the previous pack.
void setPicturePack(coms::PackFile* pack) {
    PackAccess& access = packAccess();
    std::lock_guard guard(access.lock);
    access.pack = pack;
}

std::optional<Picture> loadPicture(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view extension = name.substr(dot);
    if (endsWithoutCase(extension, ".bmp") && extension.size() == 4) {
        if (auto picture = readAndDecode(name, decodeBmp)) return picture;
        // Everything before the last dot is kept: "Sea.BMP" becomes "Sea.jpg".
        const std::string jpegName = std::string(name.substr(0, dot)) + ".jpg";
        return readAndDecode(jpegName, decodeJpeg);
    }
    if (endsWithoutCase(extension, ".jpg") && extension.size() == 4) return readAndDecode(name, decodeJpeg);
    return std::nullopt;
}

}  // namespace screensaver
