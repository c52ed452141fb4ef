/*
 * Moves RGBA pictures between memory and PNG files through libpng's png_image interface. Writing
 * goes to a temporary file in the target's folder, which is closed and checked before a rename
 * gives it the target's name. Reading takes the dimensions first, checks them, and decodes into a
 * local buffer, so the caller's picture changes only on success.
 */
#include "platform/png/PngFile.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool writePng(const std::string& path, const RgbaImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        error = "The picture to write has no pixels.";
        return false;
    }
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "Cannot create " + path + ".";
        return false;
    }
    // mkstemp makes the file private; a picture gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    bool ok = file && png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, nullptr);
    // fclose flushes what stdio still buffers, so a full disk may show up only here; its result
    // counts, and it must come before the rename.
    if (file)
        ok = (std::fclose(file) == 0) && ok;
    else
        ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "Cannot write " + path + (png.warning_or_error ? std::string(" (") + png.message + ")" : "") + ".";
        return false;
    }
    return true;
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "Cannot read " + path + " (" + png.message + ").";
        return false;
    }
    // Checked before the buffer is allocated, and in 64 bits so the product cannot wrap: 8192 x
    // 8192 is exactly the limit and passes.
    if (static_cast<uint64_t>(png.width) * png.height > kPngMaxPixels) {
        png_image_free(&png);
        error = path + " is too large.";
        return false;
    }
    // PNG_IMAGE_SIZE derives the bytes per pixel from the format, so this comes first; a 10 x 5
    // picture then needs 200 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = "Cannot decode " + path + " (" + png.message + ").";
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = std::move(pixels);
    return true;
}

}  // namespace platform
