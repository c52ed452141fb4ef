/*
 * Checks how LocalFileInput turns a file into a byte stream, and how file paths and file locations
 * are converted into each other. The stream tests write a file of known bytes and compare it with
 * what ReadAll takes out of the stage's buffer. ReadAll plays the consumer: SetTo, Prepare, Wake,
 * then reading until the stream has ended and the buffer is empty. The refusal test drives the
 * stage directly and waits for its events in the recorder that the fixture's context points to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <thread>

#include "MusicTestSupport.h"
#include "music/input/FileUrl.h"
#include "music/input/LocalFileInput.h"

using namespace music;

namespace {

// Byte i is (i * 7 + 1) mod 256: 1, 8, 15, and 4 at index 37. As 7 is odd the pattern repeats only
// after 256 bytes, so shifted data shows in a comparison unless the shift is a multiple of 256.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

std::vector<uint8_t> Id3v2(int version, uint32_t size) {
    std::vector<uint8_t> tag = musictest::Id3v2Head(version, 0, size);
    tag.resize(10 + size, 0xAA);
    return tag;
}

class LocalFileInputTest : public ::testing::Test {
protected:
    musictest::EventRecorder events;
    musictest::TestContext test{&events};

    // Opens the file and reads everything the stage puts into its buffer.
    std::vector<uint8_t> ReadAll(const std::string& path, uint32_t* length = nullptr) {
        LocalFileInput input(&test.context);
        EXPECT_EQ(input.SetTo(path), kError_Success);
        PullBuffer* buffer = nullptr;
        EXPECT_EQ(input.Prepare(&buffer), kError_Success);
        if (length) input.GetLength(length);
        std::vector<uint8_t> bytes;
        input.Wake();
        for (;;) {
            // Pieces no larger than the overflow area can always be read contiguously.
            const uint32_t available = std::min(buffer->BytesInBuffer(), LocalFileInput::kOverflowBytes);
            void* data = nullptr;
            if (available > 0 && buffer->BeginRead(&data, available) == kError_Success) {
                const uint8_t* p = static_cast<uint8_t*>(data);
                bytes.insert(bytes.end(), p, p + available);
                buffer->EndRead(available);
                input.Wake();
                continue;
            }
            // The end can be flagged while bytes still wait, so both conditions must hold. The
            // flag is asked first: bytes that came in after `available` was taken are then seen by
            // the second condition and read in the next round.
            if (buffer->IsEndOfStream() && buffer->BytesInBuffer() == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return bytes;
    }
};

TEST_F(LocalFileInputTest, TrailingId3v1IsLeftOutOfTheLengthButStillRead) {
    std::vector<uint8_t> file = Counting(1000);
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG": 1000 - 128 = 872.
    memcpy(file.data() + 872, "TAG", 3);
    const std::string path = musictest::TempPath("id3v1.mp3");
    musictest::WriteFile(path, file);
    uint32_t length = 0;
    EXPECT_EQ(ReadAll(path, &length), file);
    EXPECT_EQ(length, 872u);
}

TEST_F(LocalFileInputTest, Id3v2HeadersByVersion) {
    const std::vector<uint8_t> body = Counting(300);
    struct Case {
        int version;
        uint32_t size;
        size_t firstByte;
        // firstByte is 10 for the head plus the size: 2048 + 10 = 2058. Flag 0x10 announces a
        // 10-byte footer that the size leaves out, hence 2068.
        uint8_t flags;
    } cases[] = {{3, 2048, 2058, 0}, {4, 2048, 2058, 0}, {4, 2048, 2068, 0x10}, {2, 100, 110, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = Id3v2(c.version, c.size);
        file[5] = c.flags;
        if (c.flags) file.resize(file.size() + 10, 0xBB);  // the footer
        file.insert(file.end(), body.begin(), body.end());
        const std::string path =
            musictest::TempPath("id3v2_" + std::to_string(c.version) + "_" + std::to_string(c.flags) + ".mp3");
        musictest::WriteFile(path, file);
        EXPECT_EQ(ReadAll(path), std::vector<uint8_t>(file.begin() + static_cast<long>(c.firstByte), file.end()))
            << "version " << c.version;
    }
}

TEST_F(LocalFileInputTest, OutsideSizesNeverReachPastTheFile) {
    // A tag claiming 256 MB in a 300-byte file, and files shorter than a tag header.
    std::vector<uint8_t> huge = Id3v2(3, 0);
    // Four size bytes of seven bits each, all set: 2^28 - 1 = 268435455.
    huge[6] = huge[7] = huge[8] = huge[9] = 0x7F;
    huge.resize(300, 1);
    const std::string path = musictest::TempPath("huge_tag.mp3");
    musictest::WriteFile(path, huge);
    EXPECT_TRUE(ReadAll(path).empty());
    // Each length is below the 10 bytes of a tag head, so the bytes must come through unchanged,
    // down to the empty file.
    for (size_t n : {0, 3, 9}) {
        const std::string shortPath = musictest::TempPath("short" + std::to_string(n) + ".mp3");
        std::vector<uint8_t> bytes(n, 'I');
        musictest::WriteFile(shortPath, bytes);
        EXPECT_EQ(ReadAll(shortPath), bytes);
    }
}

TEST_F(LocalFileInputTest, AFileOfTwoWholePiecesEndsWithAnEmptyCommit) {
    const std::vector<uint8_t> file = Counting(16384);
    const std::string path = musictest::TempPath("two_pieces.mp3");
    musictest::WriteFile(path, file);
    EXPECT_EQ(ReadAll(path), file);
}

// Only a regular file is a song; the rest is reported and ends the song at once. A named pipe
// must not hold the player until something writes to it.
TEST_F(LocalFileInputTest, WhatIsNoReadableFileIsReportedAndEndsTheSong) {
    const std::string pipe = musictest::TempPath("pipe.mp3"), folder = musictest::TempPath("folder.mp3");
    // Leftovers must go first, since mkfifo fails on a name that exists and create_directory
    // returns false for it.
    std::filesystem::remove_all(pipe);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    int ended = 0;
    for (const std::string& path : {musictest::TempPath("missing.mp3"), pipe, folder}) {
        SCOPED_TRACE(path);
        LocalFileInput input(&test.context);
        input.SetTo(path);
        PullBuffer* buffer = nullptr;
        EXPECT_EQ(input.Prepare(&buffer), kError_UnknownError);
        // The recorder keeps the events of earlier rounds, so the wait asks for the running total:
        // 1, 2, then 3.
        ASSERT_TRUE(events.WaitFor(kEvent_ErrorStop, ++ended));
        bool found = false;
        events.Visit([&](const Event& event) {
            found = found || (event.Type() == kEvent_ErrorText &&
                              static_cast<const TextEvent&>(event).text == "Cannot open file " + path + ".");
        });
        EXPECT_TRUE(found);
    }
    std::filesystem::remove(pipe);
    std::filesystem::remove(folder);
}

TEST_F(LocalFileInputTest, FileLocationsBecomePaths) {
    const std::string path = musictest::TempPath("located.mp3");
    const std::vector<uint8_t> file = Counting(100);
    musictest::WriteFile(path, file);
    EXPECT_EQ(ReadAll("file://" + path), file);
}

TEST(FileUrlTest, Conversions) {
    struct Case {
        const char* path;
        const char* location;
    } cases[] = {{"C:\\Music\\a.mp3", "file://C|/Music/a.mp3"}, {"/music/a b.mp3", "file:///music/a b.mp3"}};
    for (const Case& c : cases) {
        // On entry `length` is the room in the buffer; on success it is the length of the location
        // without its closing zero.
        char text[64];
        uint32_t length = sizeof text;
        ASSERT_EQ(FilePathToURL(c.path, text, &length), kError_Success);
        EXPECT_STREQ(text, c.location);
        EXPECT_EQ(length, strlen(c.location));
    }
    char text[64];
    uint32_t length = sizeof text;
    ASSERT_EQ(URLToFilePath("FILE://C|/a/b.mp3", text, &length), kError_Success);
    EXPECT_STREQ(text, "C:/a/b.mp3");
    // This direction counts the closing zero: 17 - 6 = 11 for the 10 characters of "C:/a/b.mp3".
    EXPECT_EQ(length, strlen("FILE://C|/a/b.mp3") - 6);
    // Too small: 7 and the length needed; no zero is ever written past the buffer.
    length = static_cast<uint32_t>(strlen("file:///x.mp3"));
    // The 13 characters would fit, but not their zero, so the call must refuse and still report
    // 13.
    char exact[13];
    EXPECT_EQ(FilePathToURL("/x.mp3", exact, &length), kError_BufferTooSmall);
    EXPECT_EQ(length, 13u);
    length = 3;
    EXPECT_EQ(URLToFilePath("file:///x.mp3", text, &length), kError_BufferTooSmall);
    // "/x.mp3" has 6 characters, and the zero makes 7.
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(URLToFilePath("http://x/y.mp3", text, &length), kError_InvalidParameter);
    EXPECT_EQ(FilePathToURL(nullptr, text, &length), kError_InvalidParameter);
}

}  // namespace
