// A media-list section (one for pictures, one for music): the user's single files and whole
// folders, and the play mode that turns them into one play list when the saver starts.
//
// Payload: a fixed part of 1,096 bytes, then the `files` block, then the `directories` block
// (StringList blocks). Fixed part offsets: 4 record size 1096, 12 reserved, 16 enabled,
// 20 showPlayButtons, 24 maxFiles, 28 playMode, 32 randomizeOrder, 36 selectedDirs (256 words),
// 1060 editDirectories, 1064 includeSubfolders, 1072 extensions (3 x 5 bytes); the other bytes
// are not interpreted and written as zeros. Files written before includeSubfolders existed have
// zeros there, so their folders are read without subfolders, as then.
//
// Play lists are multi-strings: each path followed by a zero byte, the whole ended by one more
// zero byte ("\0" alone is the empty play list); an empty std::string means "no play list".
// Folder files come out as folder + "/" + name; every path is given with "/" separators
// ("images\sample.jpg" becomes "images/sample.jpg", relative to the data folder).
#pragma once

#include <array>
#include <span>
#include <string>

#include "coms/config/StringList.h"
#include "coms/config/configbase.h"

namespace source {

// Play modes; the settings dialog lists them in this order.
enum PlayMode : int32_t {
    kPlayRandomMode = 0,    // "Random": one of 1 to 8, drawn at the first build of the run
    kPlayFileList = 1,      // "Play the file list"
    kPlaySelectedDirs = 2,  // "Play selected directories"
    kPlayOneRandomDir = 3,  // "Play a random directory"; 4 to 7: 2 to 5 random directories
    kPlayFiveRandomDirs = 7,
    kPlayAllRandomly = 8,  // "Pick from all files randomly"
};

// Final: nothing derives from it; its three slots follow configbase's, in the order declared.
class configfilelist final : public coms::configbase {
public:
    static constexpr int32_t kFixedSize = 1096;
    static constexpr size_t kSelectedDirsCount = 256;
    static constexpr size_t kExtensionCount = 3;
    static constexpr size_t kExtensionSize = 5;  // a dot, three letters and a zero byte
    // Bytes of paths gathered at most, for memory's sake: millions of paths, far beyond the
    // lists the settings file holds (64 MiB at most); only folders of millions of files reach it.
    static constexpr size_t kGatherLimit = size_t{512} << 20;
    static constexpr int32_t kMaxFilesLimit = 9999;

    configfilelist();

    size_t savePayload(std::vector<uint8_t>& output) const override;
    bool loadPayload(std::span<const uint8_t> payload) override;

    // Sets the three file-type filters (".jpg"); empty or null leaves a filter empty. Longer
    // texts are cut to four characters.
    virtual void setExtensions(const char* first, const char* second, const char* third);
    // The play list by playMode; empty std::string when the list is not enabled.
    virtual std::string buildPlayList();
    // folderChoice: -1 the folders in selectedDirs, 0 no folders, k > 0 k folders drawn at random.
    virtual std::string assemblePlayList(std::span<const std::string> folders, int folderChoice, bool withFiles);

    // The list the editor's move and remove buttons act on, chosen by editDirectories.
    coms::StringList& activeList() { return editDirectories == 1 ? directories : files; }
    // Number of leading non-negative entries of selectedDirs.
    size_t selectedCount() const;
    std::string_view extension(size_t i) const;  // "" for an empty filter

    int32_t reserved = 0;                 // stored and read back, no use
    int32_t enabled = 1;                  // 0/1: the list is used at all
    int32_t showPlayButtons = 1;          // 0/1: stored and read back, no effect
    int32_t maxFiles = 99;                // 1 to 9,999: "Maximum files to play"
    int32_t playMode = kPlayAllRandomly;  // 0 to 8, PlayMode
    int32_t randomizeOrder = 1;           // 0/1
    // Indices into directories of the selected folders, ascending, ended by the first negative.
    std::array<int32_t, kSelectedDirsCount> selectedDirs;
    int32_t editDirectories = 0;    // 1: the editor acts on directories, 0: on files
    int32_t includeSubfolders = 0;  // nonzero: a folder's files include those of its subfolders
    std::array<std::array<char, kExtensionSize>, kExtensionCount> extensions{};
    coms::StringList files;        // single files, full or relative paths
    coms::StringList directories;  // folders, full paths
};

}  // namespace source
