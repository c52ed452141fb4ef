// The ID3v1 tag reader.
#include "alarm/taginfo/Mp3Tag.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using dawnbell::Mp3TagFields;

// A 128-byte tag block: marker, then padded fields.
std::string tagBlock(const std::string& marker, const std::string& title, const std::string& artist,
                     const std::string& album, char pad = ' ') {
    // Cuts or fills to the exact width, so that later fields keep their offsets whatever text is
    // passed.
    auto field = [pad](std::string text, std::size_t width) {
        text.resize(width, pad);
        return text;
    };
    // With a three-character marker the sum is 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128. Another marker
    // length shifts every field and fails the check below.
    std::string block =
        marker + field(title, 30) + field(artist, 30) + field(album, 30) + "2003" + field("a comment", 30) + "\x11";
    EXPECT_EQ(block.size(), 128u);
    return block;
}

class TagFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) { return folder_.write(name, bytes); }

private:
    // Each test gets its own fixture object, so its files go away when that test ends.
    testsupport::TempFolder folder_;
};

TEST_F(TagFiles, TagAtTheEndIsReadWithItsPadding) {
    const std::string audio(5000, '\xff');
    const std::string path = write("song.mp3", audio + tagBlock("TAG", "Morning", "The Larks", "Dawn"));
    Mp3TagFields tag;
    ASSERT_TRUE(dawnbell::ReadMp3Tag(path, tag));
    EXPECT_EQ(tag.Tag, "TAG");
    EXPECT_EQ(tag.Title, "Morning" + std::string(23, ' '));
    EXPECT_EQ(tag.Artist, "The Larks" + std::string(21, ' '));
    EXPECT_EQ(tag.Album.size(), 30u);
    EXPECT_EQ(tag.Year, "2003");
    EXPECT_EQ(tag.Comment, "a comment" + std::string(21, ' '));
    EXPECT_EQ(tag.Genre, "\x11");
}

TEST_F(TagFiles, WhatCountsAsNoTag) {
    const std::string exactly128 = tagBlock("TAG", "Only", "Tag", "");
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
    };
    // substr(1) drops the "T", leaving 127 bytes that start with "AG". The added "x" makes 129
    // bytes, so the last 128 start with "AG" too and the marker is missed by one.
    const Case cases[] = {
        {"exactly 128 bytes", exactly128, true},
        {"lower-case marker", tagBlock("tag", "Only", "Tag", ""), false},
        {"127 bytes", exactly128.substr(1), false},
        {"empty file", "", false},
        {"marker not in the last 128 bytes", exactly128 + "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mp3TagFields tag;
        // Filled in beforehand to show that a failed read blanks the fields instead of keeping the
        // previous song's text.
        tag.Title = "left over from the last file";
        EXPECT_EQ(dawnbell::ReadMp3Tag(write("case.mp3", c.bytes), tag), c.found);
        if (!c.found) {
            // Blank fields keep their full widths: 30 for the title, 3 for the marker and 1 for
            // the genre.
            EXPECT_EQ(tag.Title, std::string(30, ' '));
            EXPECT_EQ(tag.Tag, "   ");
            EXPECT_EQ(tag.Genre, " ");
        }
    }
    Mp3TagFields tag;
    // A file that cannot be opened counts as one without a tag.
    EXPECT_FALSE(dawnbell::ReadMp3Tag("/nonexistent/song.mp3", tag));
    EXPECT_EQ(tag.Artist, std::string(30, ' '));
}

TEST(TagFieldText, NulsShowAsSpacesAndOtherBytesAsLatin1) {
    // The length is given because a string built from the bare literal would end at the first NUL.
    EXPECT_EQ(dawnbell::tagFieldText(std::string("Abc\0\0", 5)), "Abc  ");
    EXPECT_EQ(dawnbell::tagFieldText(std::string("Mot\0rhead", 9)), "Mot rhead");
    EXPECT_EQ(dawnbell::tagFieldText("Caf\xc3\xa9"), "Caf\xc3\xa9");  // UTF-8 stays
    EXPECT_EQ(dawnbell::tagFieldText("Caf\xe9"), "Caf\xc3\xa9");      // Latin-1 é
    // C3 opens a two-byte UTF-8 sequence that never comes, so it is taken as Latin-1 U+00C3, which
    // is C3 83 in UTF-8.
    EXPECT_EQ(dawnbell::tagFieldText("\xc3"), "\xc3\x83");            // a cut UTF-8 sequence
}

}  // namespace
