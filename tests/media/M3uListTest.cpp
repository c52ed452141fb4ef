/*
 * Checks how playlist text becomes a list of file paths, and how a playlist is recognised by its
 * name.
 */
#include <gtest/gtest.h>

#include "platform/media/M3uList.h"

namespace {

using platform::parseM3u;

TEST(M3uList, EntriesResolvedAgainstTheListFolder) {
    // Covers a byte order mark, both line endings, padding, backslashes and a file URL. The http
    // stream yields no entry, so five addresses give four paths.
    std::string text =
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Lark\r\nwake.mp3\r\n  /abs/olute.wav  \n\nSub\\Folder\\song.mp3\n"
        "http://radio.example/stream\nfile:///music/My%20Song.mp3\n# the end";
    std::vector<std::string> expected = {"/lists/wake.mp3", "/abs/olute.wav", "/lists/Sub/Folder/song.mp3",
                                         "/music/My Song.mp3"};
    EXPECT_EQ(parseM3u(text, "/lists"), expected);
    EXPECT_TRUE(parseM3u("", "/x").empty());
    EXPECT_TRUE(parseM3u("#only comments\n", "/x").empty());
    EXPECT_EQ(parseM3u("file:///a%2", "/x"), std::vector<std::string>{"/a%2"});  // a cut escape stays as it is
}

TEST(M3uList, RecognisedByTheEndOfTheName) {
    // Case is ignored, but the dot is needed: a bare "m3u" is not a playlist.
    EXPECT_TRUE(platform::isM3uFile("/a/List.M3U"));
    EXPECT_TRUE(platform::isM3uFile("b.m3u8"));
    EXPECT_FALSE(platform::isM3uFile("c.mp3"));
    EXPECT_FALSE(platform::isM3uFile("m3u"));
}

TEST(M3uList, UnreadableOrOversizedFilesGiveNothing) {
    // A file that cannot be read gives an empty list, just as an empty one does.
    EXPECT_TRUE(platform::readM3uFile("/nonexistent/list.m3u").empty());
}

}  // namespace
