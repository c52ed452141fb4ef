/*
 * Checks the settings file byte by byte and then on disk, up to saves that compete between
 * processes. The byte tests take the shipped file from defaultFile(), bend it with putWord() or
 * vector edits, pass it to loadSections() and compare fields, or the bytes saveSections() gives
 * back. The shared offsets fit only the shipped file: once a list grows or shrinks, later sections
 * move and have to be found through the length words. Tests that call load() or save() first step
 * into a TempFolder, because without "installdir" in the registry the settings file is sought in
 * the current folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/HolderProcess.h"
#include "tests/support/TempFolder.h"
#include "platform/fs/files.h"
#include "platform/registry/Registry.h"
#include "source/config.h"
#include "coms/config/wholefile.h"

namespace {

using testsupport::TempFolder;
using Bytes = std::vector<uint8_t>;

// Where the shipped file puts its sections and fields, counted by hand from the format.
constexpr size_t kWaterAt = 45, kPicturesAt = 95, kMusicAt = 1347, kFileSize = 2580;
// A payload starts after the section's 4-byte length and its marker, 20 characters and a zero byte
// for the file lists. That puts the pictures payload at 95 + 4 + 21 = 120 and the music payload at
// 1347 + 25 = 1372.
constexpr size_t kPicturesPayload = kPicturesAt + 4 + 21, kMusicPayload = kMusicAt + 4 + 21;
// The two lists follow the 1096-byte fixed part, files before folders: 120 + 1096 = 1216, then
// 1216 + 75 = 1291. The folder block's 56 bytes end at 1347, exactly where the music section
// begins.
constexpr size_t kPictureFilesBlock = kPicturesPayload + 1096, kPictureDirsBlock = kPictureFilesBlock + 75;

// A file that cannot be opened gives an empty vector and no error, so the layout test asserts the
// size before it looks at any offset.
Bytes defaultFile() {
    std::ifstream in(TESSALY_BINARY_DIR "/dist/Rillmere.ini", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies the bytes because sections start at odd offsets such as 45, where an int32_t may not be
// read through a pointer. Nothing is checked: at + 4 must lie within b.
int32_t word(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Overwrites four bytes in place and never resizes b, so a length or count can be made to disagree
// with the data that follows it.
void putWord(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Reads up to the next zero byte, so there must be one between at and the end of b.
std::string text(const Bytes& b, size_t at) { return reinterpret_cast<const char*>(b.data() + at); }

TEST(SettingsFile, DefaultFileHasTheShippedLayout) {
    Bytes b = defaultFile();
    // Has to stop the test on failure, since each check below reads at a fixed offset that a
    // shorter file would not have.
    ASSERT_EQ(b.size(), kFileSize);
    // A section's length counts its own four bytes and its marker, so adding it to the section's
    // start gives the next one: 0 + 45 = 45, 45 + 50 = 95, 95 + 1252 = 1347, 1347 + 1233 = 2580,
    // the end of the file.
    EXPECT_EQ(word(b, 0), 45);
    EXPECT_EQ(text(b, 4), "$saveconfig$");
    EXPECT_EQ(word(b, kWaterAt), 50);
    EXPECT_EQ(text(b, kWaterAt + 4), "$saveconfigwater$");
    // The marker takes 17 characters and a zero byte, so the payload starts at 67 and its 28
    // bytes, seven words, end at 95.
    const size_t water = kWaterAt + 4 + 18;
    EXPECT_EQ(word(b, water + 4), 28);
    // In file order these are randomColor, waterRipple, animSpeed and waterSize, as the load test
    // below reads them.
    EXPECT_EQ((std::vector{word(b, water + 12), word(b, water + 16), word(b, water + 20), word(b, water + 24)}),
              (std::vector{1, 1, 26, 98}));

    EXPECT_EQ(word(b, kPicturesAt), 1252);
    EXPECT_EQ(text(b, kPicturesAt + 4), "$saveconfigfilelist$");
    EXPECT_EQ(word(b, kPicturesPayload + 4), 1096);
    EXPECT_EQ(word(b, kPicturesPayload + 16), 1);    // enabled
    EXPECT_EQ(word(b, kPicturesPayload + 24), 999);  // maxFiles
    EXPECT_EQ(word(b, kPicturesPayload + 28), 8);    // playMode
    EXPECT_EQ(word(b, kPicturesPayload + 32), 1);    // randomizeOrder
    EXPECT_EQ(word(b, kPicturesPayload + 36), -1);   // no selected folders
    EXPECT_EQ(word(b, kPicturesPayload + 1060), 0);  // editDirectories
    // Extension filters stand five bytes apart, room for four characters and a zero byte. A slot
    // that starts with zero, like the one at 1082 here, is an unused one.
    EXPECT_EQ(text(b, kPicturesPayload + 1072), ".jpg");
    EXPECT_EQ(text(b, kPicturesPayload + 1077), ".bmp");
    EXPECT_EQ(b[kPicturesPayload + 1082], 0);
    // A list block is a 56-byte header, each entry with its zero byte, and one more zero to close:
    // 56 + 17 + 1 + 1 = 75. An empty list is the bare header of 56 bytes, without the closing
    // zero.
    EXPECT_EQ(word(b, kPictureFilesBlock), 75);
    EXPECT_EQ(word(b, kPictureFilesBlock + 8), 1);
    EXPECT_EQ(text(b, kPictureFilesBlock + 56), "images\\sample.jpg");
    EXPECT_EQ(word(b, kPictureDirsBlock), 56);
    EXPECT_EQ(word(b, kPictureDirsBlock + 8), 0);

    EXPECT_EQ(word(b, kMusicAt), 1233);
    EXPECT_EQ(word(b, kMusicPayload + 24), 99);
    EXPECT_EQ(word(b, kMusicPayload + 28), 8);
    EXPECT_EQ(word(b, kMusicPayload + 1060), 1);
    EXPECT_EQ(text(b, kMusicPayload + 1072), ".mp3");
    EXPECT_EQ(b[kMusicPayload + 1077], 0);
    EXPECT_EQ(word(b, kMusicPayload + 1096), 56);
    EXPECT_EQ(word(b, kMusicPayload + 1096 + 56), 56);
}

TEST(SettingsFile, DefaultFileLoadsAndSavesAgainUnchanged) {
    Bytes b = defaultFile();
    source::config settings;
    settings.loadSections(b);
    const source::configwater& w = settings.water();
    EXPECT_EQ((std::vector{w.randomColor, w.waterRipple, w.animSpeed, w.waterSize}), (std::vector{1, 1, 26, 98}));
    const source::configfilelist& p = settings.pictures();
    EXPECT_EQ(p.maxFiles, 999);
    EXPECT_EQ(p.playMode, 8);
    EXPECT_EQ(p.selectedCount(), 0u);
    ASSERT_EQ(p.files.count(), 1u);
    EXPECT_EQ(p.files.entry(0), "images\\sample.jpg");
    EXPECT_EQ(p.directories.count(), 0u);
    // Compares addresses, not contents: both music lists are empty, so equal contents would not
    // tell which one was picked. editDirectories 0 selects the files, 1 the folders.
    EXPECT_EQ(&settings.pictures().activeList(), &settings.pictures().files);
    const source::configfilelist& m = settings.music();
    EXPECT_EQ(m.maxFiles, 99);
    EXPECT_EQ(m.editDirectories, 1);
    EXPECT_EQ(m.extension(0), ".mp3");
    EXPECT_EQ(m.extension(1), "");
    EXPECT_EQ(&settings.music().activeList(), &settings.music().directories);

    // Comparing the whole file also covers the bytes that no field above names; a save that
    // dropped or reset one of them would fail here.
    EXPECT_EQ(settings.saveSections(), b);
}

// "Include subfolders" lives in a word the fixed part left spare: files from before it read it
// as off, and a list's choice comes back without moving anything else.
TEST(SettingsFile, IncludeSubfoldersUsesASpareWordAndOldFilesReadItOff) {
    Bytes b = defaultFile();
    EXPECT_EQ(word(b, kMusicPayload + 1064), 0);
    source::config settings;
    settings.loadSections(b);
    EXPECT_EQ(settings.pictures().includeSubfolders, 0);
    EXPECT_EQ(settings.music().includeSubfolders, 0);

    settings.music().includeSubfolders = 1;
    Bytes saved = settings.saveSections();
    ASSERT_EQ(saved.size(), b.size());
    EXPECT_EQ(word(saved, kMusicPayload + 1064), 1);
    // With the word set back to 0 the bytes must equal the shipped file again, which proves that
    // no other byte moved or changed.
    putWord(saved, kMusicPayload + 1064, 0);
    EXPECT_EQ(saved, b) << "only the one word changed";
    putWord(saved, kMusicPayload + 1064, 1);
    source::config again;
    again.loadSections(saved);
    EXPECT_EQ(again.music().includeSubfolders, 1);
    EXPECT_EQ(again.pictures().includeSubfolders, 0);
}

TEST(SettingsFile, MarkersAreComparedWithoutCase) {
    Bytes b = defaultFile();
    // Starts behind the length word and stops at the marker's zero byte, so only marker characters
    // change and the lengths stay valid.
    for (size_t at : {size_t{0}, kWaterAt, kPicturesAt, kMusicAt})
        for (size_t i = at + 4; b[i] != 0; ++i) b[i] = static_cast<uint8_t>(std::toupper(b[i]));
    source::config settings;
    settings.loadSections(b);
    EXPECT_EQ(settings.water().waterSize, 98);
    EXPECT_EQ(settings.pictures().maxFiles, 999);
    EXPECT_EQ(settings.music().editDirectories, 1);
}

// Damaged files: each fault costs only the sections it touches; nothing reads past the bytes.
struct Damage {
    const char* name;
    // Gets a fresh copy of the shipped file and may change its size as well as its bytes.
    std::function<void(Bytes&)> apply;
    bool water, pictures, music;  // which sections still load
};

TEST(SettingsFile, DamagedFilesAreBounded) {
    // Sections are found by adding up lengths, so a bad length costs its own section and those
    // after it, while a bad marker or payload under a good length costs only its own. An oversized
    // count is survived in the files block, whose one entry is still read, but loses the pictures
    // in the folder block, which has no bytes behind its header.
    const Damage cases[] = {
        {"foreign water marker", [](Bytes& b) { b[kWaterAt + 9] = 'X'; }, false, true, true},
        {"water length past the file", [](Bytes& b) { putWord(b, kWaterAt, 100000); }, false, false, false},
        {"zero first length", [](Bytes& b) { putWord(b, 0, 0); }, false, false, false},
        {"negative water length", [](Bytes& b) { putWord(b, kWaterAt, -50); }, false, false, false},
        {"length shorter than the marker", [](Bytes& b) { putWord(b, kWaterAt, 8); }, false, false, false},
        {"water payload cut short",
         [](Bytes& b) {
             // Removing the 20 bytes as well puts the pictures section at 45 + 30 = 75, where the
             // new length points, so the later sections are still found.
             putWord(b, kWaterAt, 30);  // the marker fits, the seven words do not
             b.erase(b.begin() + kWaterAt + 30, b.begin() + kWaterAt + 50);
         },
         false, true, true},
        {"pictures cut in the middle", [](Bytes& b) { b.resize(kPicturesAt + 600); }, true, false, false},
        {"file entry without its zero byte", [](Bytes& b) { b.resize(kPictureFilesBlock + 60); }, true, false, false},
        {"music cut in its lists", [](Bytes& b) { b.resize(kFileSize - 20); }, true, true, false},
        {"folder count larger than the data", [](Bytes& b) { putWord(b, kPictureDirsBlock + 8, 5); }, true, false,
         true},
        {"file count larger than the entries", [](Bytes& b) { putWord(b, kPictureFilesBlock + 8, 1000000); }, true,
         true, true},
        {"marker longer than the file", [](Bytes& b) { b.resize(6); }, false, false, false},
        {"three bytes", [](Bytes& b) { b.resize(3); }, false, false, false},
        {"empty file", [](Bytes& b) { b.clear(); }, false, false, false},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = defaultFile();
        c.apply(b);
        source::config settings;
        std::array<bool, 4> taken = settings.loadSections(b);
        EXPECT_EQ((std::array<bool, 3>{taken[1], taken[2], taken[3]}),
                  (std::array<bool, 3>{c.water, c.pictures, c.music}))
            << "what the load tells as kept";
        // The defaults 120, 99, 0 and 0 all differ from the shipped 98, 999, 1 and 1, so each
        // value shows whether its section came from the file or was left alone.
        EXPECT_EQ(settings.water().waterSize, c.water ? 98 : 120);
        EXPECT_EQ(settings.pictures().maxFiles, c.pictures ? 999 : 99);
        EXPECT_EQ(settings.pictures().files.count(), c.pictures ? 1u : 0u);
        EXPECT_EQ(settings.music().editDirectories, c.music ? 1 : 0);
    }
}

TEST(SettingsFile, FilterWithoutZeroByteKeepsFourCharacters) {
    Bytes b = defaultFile();
    // Fills all five bytes of the first slot, so the text runs straight into the next filter. A
    // read up to the zero byte would give ".jpgx.bmp"; the slot's bound must give ".jpg" and leave
    // ".bmp" whole.
    std::memcpy(b.data() + kPicturesPayload + 1072, ".jpgx", 5);
    source::config settings;
    settings.loadSections(b);
    EXPECT_EQ(settings.pictures().extension(0), ".jpg");
    EXPECT_EQ(settings.pictures().extension(1), ".bmp");
}

TEST(SettingsFile, EntryLongerThanAPathBufferIsLeftOut) {
    Bytes b = defaultFile();
    const size_t entryAt = kPictureFilesBlock + 56;
    b.insert(b.begin() + entryAt, 300, 'x');  // "xxx...images\sample.jpg", 317 characters
    // Both enclosing lengths must grow with the entry. With the section at 1552 bytes the music is
    // found at 95 + 1552 = 1647; the old length would point into the pictures' own data.
    putWord(b, kPicturesAt, 1252 + 300);
    putWord(b, kPictureFilesBlock, 75 + 300);
    source::config settings;
    settings.loadSections(b);
    EXPECT_EQ(settings.pictures().maxFiles, 999);
    EXPECT_EQ(settings.pictures().files.count(), 0u);
    EXPECT_EQ(settings.music().editDirectories, 1);  // the next section is found where it should be
}

// The target is the entry's index after the move, not a gap counted before it: from 0 to 3, "a" is
// taken out, "b", "c" and "d" step down, and "a" ends at index 3.
TEST(StringList, MoveShiftsTheEntriesBetween) {
    struct Case {
        size_t from, to;
        std::vector<std::string> result;
    } cases[] = {
        {0, 3, {"b", "c", "d", "a", "e"}},
        {4, 1, {"a", "e", "b", "c", "d"}},
        {2, 2, {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        coms::StringList list;
        for (const char* e : {"a", "b", "c", "d", "e"}) list.append(e);
        list.move(c.from, c.to);
        EXPECT_EQ(list.entries(), c.result) << c.from << " -> " << c.to;
    }
    coms::StringList list;
    // An entry may have 259 characters, which with its zero byte makes 260; one more is refused.
    // In the multi-string one zero ends the entry and a second ends the list.
    EXPECT_FALSE(list.append(std::string(260, 'p')));
    EXPECT_TRUE(list.append(std::string(259, 'p')));
    EXPECT_EQ(list.multiString(), std::string(259, 'p') + std::string(2, '\0'));
}

TEST(SettingsFile, LongListsAreSavedWholeAndReadBack) {
    TempFolder temp;
    ASSERT_TRUE(platform::setCurrentDirectory(temp.path()));
    source::config settings;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        // The number at the end keeps all names distinct, and at about 210 characters each stays
        // below the 259 that append() accepts.
        names.push_back("/music/" + std::string(200, 'a' + i % 26) + std::to_string(i));
        ASSERT_TRUE(settings.music().directories.append(names.back()));
    }
    for (const char* f : {"a.mp3", "bb.mp3", "ccc.mp3"}) settings.music().files.append(f);
    ASSERT_TRUE(settings.save());

    Bytes b;
    std::ifstream in(temp.sub("Rillmere.ini"), std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(b.size(), 100000u);
    // kMusicAt does not apply here: the pictures list holds no entry, so its section is shorter
    // than the shipped 1252 bytes and its length word has to be followed.
    const size_t musicAt = kPicturesAt + static_cast<size_t>(word(b, kPicturesAt));
    EXPECT_EQ(word(b, musicAt), static_cast<int32_t>(b.size() - musicAt));
    EXPECT_EQ(word(b, musicAt + 4 + 21 + 1096), 56 + 5 + 6 + 7 + 3 + 1);  // three entries

    source::config again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.music().directories.entries(), names);
    EXPECT_EQ(again.music().files.count(), 3u);
    // Nothing but the settings file is left in the folder.
    std::vector<std::string> left;
    for (const auto& e : platform::listFolder(temp.path())) left.push_back(e.name);
    EXPECT_EQ(left, (std::vector<std::string>{"Rillmere.ini", "config"}));
}

TEST(SettingsFile, SaveThatCannotReplaceTheFileFailsAndLeavesNothing) {
    TempFolder temp;
    ASSERT_TRUE(platform::setCurrentDirectory(temp.path()));
    testsupport::makeFolder(temp.sub("Rillmere.ini"));  // a folder is in the way
    source::config settings;
    int displayWrites = 0;
    settings.setDisplaySettingsWriter([&] {
        ++displayWrites;
        return platform::RegStatus::Ok;
    });
    source::config::SaveResult saved = settings.save();
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.folder, temp.path()) << "the real folder, never \".\"";
    EXPECT_EQ(saved.status.reason(), "Is a directory");
    // The display settings are written once even though the file could not be.
    EXPECT_EQ(displayWrites, 1);
    EXPECT_TRUE(platform::isDirectory(temp.sub("Rillmere.ini")));
    EXPECT_EQ(platform::listFolder(temp.path()).size(), 2u);  // no temporary file left
}

// A save killed before its rename leaves "Rillmere.ini.XXXXXX" behind, unlocked; the next save
// removes those, and nothing that is not such a file.
TEST(SettingsFile, SaveSweepsOnlyTemporaryFilesOfEndedSaves) {
    TempFolder temp;
    ASSERT_TRUE(platform::setCurrentDirectory(temp.path()));
    struct Case {
        const char* name;
        bool removed;
    };
    // Only a suffix of exactly six letters or digits directly after "Rillmere.ini." marks a
    // temporary file. The kept names each break this once: too short, too long, a hyphen,
    // something after the six, or a different beginning.
    const Case cases[] = {
        {"Rillmere.ini.Ab12Cd", true},   {"Rillmere.ini.zzzzzz", true},   {"Rillmere.ini.bak", false},
        {"Rillmere.ini.Ab12Cde", false}, {"Rillmere.ini.Ab-2Cd", false},  {"Rillmere.ini.Ab12Cd.jpg", false},
        {"Other.ini.Ab12Cd", false},     {"xRillmere.ini.Ab12Cd", false},
    };
    for (const Case& c : cases) testsupport::writeFile(temp.sub(c.name), std::string(4700, 'x'));
    // Six letters and digits, so the name fits the pattern; it must stay because it is a folder.
    testsupport::makeFolder(temp.sub("Rillmere.ini.Fo1der"));

    source::config settings;
    ASSERT_TRUE(settings.save());
    for (const Case& c : cases) EXPECT_EQ(platform::isRegularFile(temp.sub(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(platform::isDirectory(temp.sub("Rillmere.ini.Fo1der")));
    EXPECT_TRUE(platform::isRegularFile(temp.sub("Rillmere.ini")));
    size_t temporaries = 0;
    for (const auto& e : platform::listFolder(temp.path())) temporaries += e.name.starts_with("Rillmere.ini.");
    EXPECT_EQ(temporaries, 5u)
        << "the four kept files of that name and the folder, no temporary file of the save itself";
}

// A save in the middle of writing, in another process, however old its file looks: its
// temporary file holds a lock, and a save beside it leaves it alone until that process ends.
TEST(SettingsFile, SaveKeepsTheTemporaryFileOfASaveInAnotherProcess) {
    TempFolder temp;
    ASSERT_TRUE(platform::setCurrentDirectory(temp.path()));
    const std::string busy = temp.sub("Rillmere.ini.Busy01");
    testsupport::writeFile(busy, "half written");
    namespace fs = std::filesystem;
    // An hour-old date makes the file look abandoned, so only the lock can tell the save to keep
    // it.
    fs::last_write_time(busy, fs::file_time_type::clock::now() - std::chrono::hours(1));
    int fd = -1;
    testsupport::HolderProcess writer([&] {
        // Nothing closes the descriptor, since the lock lasts only while it is open; it goes when
        // the holding process ends.
        fd = open(busy.c_str(), O_RDWR);
        return fd >= 0 && flock(fd, LOCK_EX) == 0;
    });
    ASSERT_TRUE(writer.holding());
    source::config settings;
    EXPECT_TRUE(settings.save());
    EXPECT_TRUE(platform::isRegularFile(busy)) << "removed while its save was running";

    EXPECT_TRUE(writer.release());
    EXPECT_TRUE(settings.save());
    EXPECT_FALSE(platform::isRegularFile(busy)) << "its process has ended: the file is a leftover";
}

// Two processes saving the same file over and over, so that one often creates its temporary file
// while the other flushes its own: no save may lose its temporary file to the other's sweep.
TEST(SettingsFile, SavesOfTwoProcessesAtOnceAllSucceed) {
    TempFolder temp;
    const std::string target = temp.sub("Rillmere.ini");
    constexpr int kSaves = 400;
    constexpr size_t kSize = 256u << 10;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            // Each process writes a single letter of its own, so a file put together from two
            // saves would show both.
            const std::string bytes(kSize, static_cast<char>('a' + child));
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) failures += platform::replaceFile(target, bytes, 0644) != 0;
            // Leaves without running destructors: the child's copy of temp would otherwise remove
            // the folder while the other process still saves into it.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed beside another";
    }
    std::vector<uint8_t> bytes;
    // Whichever save came last, the file must be exactly kSize bytes, which is also the limit
    // given to the read.
    ASSERT_TRUE(coms::readWholeFile(target, kSize, bytes));
    EXPECT_EQ(bytes.size(), kSize);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == bytes[0]; })) << "a mixed file";
    EXPECT_EQ(platform::listFolder(temp.path()).size(), 2u) << "Rillmere.ini and the config folder only";
}

TEST(SettingsFile, LoadEntersTheInstallFolderFromTheRegistry) {
    TempFolder temp;
    testsupport::makeFolder(temp.sub("install"));
    testsupport::makeFolder(temp.sub("start"));
    Bytes b = defaultFile();
    testsupport::writeFile(temp.sub("install/Rillmere.ini"), std::string(b.begin(), b.end()));
    ASSERT_TRUE(platform::setCurrentDirectory(temp.sub("start")));

    // No "installdir" yet: the file is looked for in the start folder, where there is none.
    source::config before;
    EXPECT_FALSE(before.load());
    EXPECT_EQ(before.dataFolder(), "");
    EXPECT_EQ(platform::currentDirectory(), temp.sub("start"));

    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, source::kProductKey, key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key->writeString("installdir", temp.sub("install")), platform::RegStatus::Ok);
    // A new object looks up the registry afresh in load(), which also makes the install folder the
    // current one.
    source::config settings;
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.dataFolder(), temp.sub("install"));
    EXPECT_EQ(platform::currentDirectory(), temp.sub("install"));
    EXPECT_EQ(settings.water().waterSize, 98);

    // Saving goes back to the install folder wherever the process stands by then.
    ASSERT_TRUE(platform::setCurrentDirectory(temp.sub("start")));
    settings.water().animSpeed = 77;
    ASSERT_TRUE(settings.save());
    EXPECT_FALSE(platform::isRegularFile(temp.sub("start/Rillmere.ini")));
    source::config reread;
    reread.load();
    EXPECT_EQ(reread.water().animSpeed, 77);
}

TEST(SettingsFile, LoadWithoutInstallFolderUsesTheStartFolder) {
    TempFolder temp;
    Bytes b = defaultFile();
    testsupport::writeFile(temp.sub("Rillmere.ini"), std::string(b.begin(), b.end()));
    ASSERT_TRUE(platform::setCurrentDirectory(temp.path()));
    source::config settings;
    EXPECT_TRUE(settings.load());
    // The default is 99, so 999 can only come from the file in the start folder.
    EXPECT_EQ(settings.pictures().maxFiles, 999);
}

}  // namespace
