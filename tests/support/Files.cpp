/*
 * Moves whole files between disk and memory for tests without changing a byte; the byte versions
 * convert and go through the text ones, so both fail in the same way.
 */
#include "tests/support/Files.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to make. An error here is only kept for the message, since
    // the write below decides whether it matters.
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error also shows in the stream state tested
    // next.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path + (error ? ": " + error.message() : ""));
}

std::vector<uint8_t> readBytes(const std::string& path) {
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

void writeBytes(const std::string& path, std::span<const uint8_t> bytes) {
    writeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path + ": " + strerror(errno));
}

}  // namespace testsupport
