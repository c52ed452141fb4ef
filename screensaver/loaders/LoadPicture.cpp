/*
 * Turns a picture name into pixels: the extension picks the decoder, the file is read into a
 * buffer of the call's own, and the decoder works on that buffer. Only the read holds the lock
 * shared with setPicturePack, so two threads can decode at the same time. A failed read comes back
 * as nullopt, distinct from a failed decode, and loadPicture uses that difference to choose
 * between the fallback and the message.
 */
#include "screensaver/loaders/LoadPicture.h"

#include <filesystem>
#include <mutex>
#include <system_error>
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

// Every result but kEntryNotFound counts as read, so the decoder judges whatever bytes arrived.
bool readFile(std::string_view name, std::vector<uint8_t>& bytes, uint32_t& count) {
    PackAccess& access = packAccess();
    std::lock_guard guard(access.lock);
    if (access.pack != nullptr) return access.pack->readEntry(name, bytes, count, 0, 0) != coms::kEntryNotFound;
    coms::PackFile diskOnly;  // unopened: reads loose files only
    return diskOnly.readEntry(name, bytes, count, 0, 0) != coms::kEntryNotFound;
}

// extension must be given in lower case: only the letters of text are folded, and only A to Z.
bool endsWithoutCase(std::string_view text, std::string_view extension) {
    if (text.size() < extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        char c = text[text.size() - extension.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

// Why a file could not be read, as far as the folder tells.
std::string unreadable(std::string_view name) {
    std::error_code error;
    const std::filesystem::path path(name);
    // symlink_status looks at the link itself while exists follows it, so a dangling link passes
    // both tests. This has to come before the plain exists test, which would call such a link
    // missing.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) &&
        !std::filesystem::exists(path, error))
        return "is a link to a file that does not exist";
    if (!std::filesystem::exists(path, error)) return "does not exist";
    if (std::filesystem::is_directory(path, error)) return "is a folder";
    return "cannot be read";
}

PictureResult decodeBitmap(std::span<const uint8_t> bytes) {
    if (auto picture = decodeBmp(bytes)) return std::move(*picture);
    return PictureResult::failure("is not a bitmap the show can read");
}

// Nothing when the file cannot be read.
template <typename Decoder>
std::optional<PictureResult> readAndDecode(std::string_view name, Decoder decode) {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    if (!readFile(name, bytes, count)) return std::nullopt;
    // The smaller of the two sizes keeps the span inside the buffer.
    return decode(std::span<const uint8_t>(bytes.data(), std::min<size_t>(count, bytes.size())));
}

}  // namespace

void setPicturePack(coms::PackFile* pack) {
    PackAccess& access = packAccess();
    // Waits for a read in progress, so once this returns no read still uses the previous pack.
    std::lock_guard guard(access.lock);
    access.pack = pack;
}

PictureResult loadPicture(std::string_view name, uint32_t fitWidth, uint32_t fitHeight) {
    const auto jpeg = [&](std::span<const uint8_t> bytes) { return decodeJpeg(bytes, fitWidth, fitHeight); };
    const size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    if (endsWithoutCase(extension, ".bmp") && extension.size() == 4) {
        std::optional<PictureResult> bitmap = readAndDecode(name, decodeBitmap);
        if (bitmap && *bitmap) return std::move(*bitmap);
        const std::string jpegName = std::string(name.substr(0, dot)) + ".jpg";
        // A JPEG that could be read answers even when it failed to decode, so its problem then
        // replaces the bitmap's.
        if (std::optional<PictureResult> decoded = readAndDecode(jpegName, jpeg)) return std::move(*decoded);
        // Without a JPEG beside it, what was wrong with the bitmap is the news.
        return bitmap ? std::move(*bitmap) : PictureResult::failure(unreadable(name));
    }
    if (endsWithoutCase(extension, ".jpg") && extension.size() == 4) {
        if (std::optional<PictureResult> decoded = readAndDecode(name, jpeg)) return std::move(*decoded);
        return PictureResult::failure(unreadable(name));
    }
    return PictureResult::failure("is neither a .bmp nor a .jpg picture");
}

}  // namespace screensaver
