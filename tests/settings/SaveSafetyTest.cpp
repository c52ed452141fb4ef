// Saving the settings when something stands in the way: a damaged settings file, another
// program's save since the load, a registry that cannot be read.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "coms/config/wholefile.h"
#include "platform/fs/files.h"
#include "platform/registry/Registry.h"
#include "source/config.h"
#include "tests/support/HolderProcess.h"
#include "tests/support/SqliteHold.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unchangeable.h"

namespace {

using testsupport::TempFolder;
using Bytes = std::vector<uint8_t>;

Bytes defaultFile() {
    std::ifstream in(TESSALY_BINARY_DIR "/dist/Rillmere.ini", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string asText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// An installed saver: "installdir" names install/, which holds the shipped settings file; the
// process stands in start/.
class SaveSafety : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::makeFolder(temp_.sub("install"));
        testsupport::makeFolder(temp_.sub("start"));
        testsupport::writeFile(file(), asText(defaultFile()));
        std::unique_ptr<platform::RegistryKey> key;
        ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, source::kProductKey, key),
                  platform::RegStatus::Ok);
        ASSERT_EQ(key->writeString("installdir", install()), platform::RegStatus::Ok);
        ASSERT_TRUE(platform::setCurrentDirectory(temp_.sub("start")));
    }
    std::string install() const { return temp_.sub("install"); }
    std::string file() const { return temp_.sub("install/Rillmere.ini"); }
    std::vector<std::string> damagedCopies() const {
        std::vector<std::string> names;
        for (const auto& e : platform::listFolder(install()))
            if (e.name.starts_with("Rillmere.ini.damaged-")) names.push_back(e.name);
        return names;
    }

    TempFolder temp_;
};

TEST_F(SaveSafety, DamagedFileIsToldWithWhatWasKeptAndKeptBesideTheFirstSave) {
    Bytes damaged = defaultFile();
    damaged.resize(damaged.size() - 20);  // the music list cut short
    testsupport::writeFile(file(), asText(damaged));

    source::config settings;
    EXPECT_TRUE(settings.load());
    ASSERT_EQ(settings.notices().size(), 1u);
    const std::string& told = settings.notices()[0];
    EXPECT_NE(told.find("Rillmere.ini in " + install() + " was damaged"), std::string::npos) << told;
    EXPECT_NE(told.find("Kept: the water settings and the picture list."), std::string::npos) << told;
    EXPECT_NE(told.find("Back to the defaults: the music list."), std::string::npos) << told;
    EXPECT_TRUE(damagedCopies().empty()) << "nothing is written before a save";

    settings.water().animSpeed = 100;
    source::config::SaveResult saved = settings.save();
    ASSERT_TRUE(saved);
    ASSERT_EQ(damagedCopies().size(), 1u);
    EXPECT_EQ(saved.damagedCopy, damagedCopies()[0]);
    EXPECT_EQ(testsupport::readFile(install() + "/" + damagedCopies()[0]), asText(damaged));
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(damagedCopies().size(), 1u) << "the second save overwrites a sound file";

    source::config reread;
    reread.load();
    EXPECT_TRUE(reread.notices().empty());
    EXPECT_EQ(reread.water().animSpeed, 100);
}

// Lists close to what the file can hold are told before a save fails; one past it fails whole.
TEST_F(SaveSafety, ListsNearTheFileLimitAreToldAndPastItRefused) {
    source::config settings;
    settings.load();
    size_t bytes = 0;
    EXPECT_FALSE(settings.nearSizeLimit(bytes));
    const std::string path = "/home/someone/Pictures/" + std::string(200, 'p') + "/";
    size_t n = 0;
    while (!settings.nearSizeLimit(bytes)) {
        for (int i = 0; i < 20000; ++i) settings.pictures().files.append(path + std::to_string(n++) + ".jpg");
    }
    EXPECT_LT(bytes, source::config::kSettingsFileLimit);
    EXPECT_TRUE(settings.save()) << "warned, still saved";
    while (settings.saveSections().size() <= source::config::kSettingsFileLimit)
        for (int i = 0; i < 20000; ++i) settings.music().files.append(path + std::to_string(n++) + ".mp3");
    source::config::SaveResult saved = settings.save();
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.status.reason(), "File too large");
    source::config reread;
    reread.load();
    EXPECT_GT(reread.pictures().files.count(), 0u) << "the last file that could be saved is still there";
}

// The registry's file and folder are read-only: the install folder is still read from it, the
// user is told up front that the display settings cannot be saved, and the save says so while
// the settings file is written.
TEST_F(SaveSafety, ReadOnlyRegistryStillGivesTheInstallFolderAndTellsWhatCannotBeSaved) {
    const std::string folder = temp_.configHome() + "/tessaly", hive = folder + "/registry.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(hive.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::filesystem::remove(hive + "-shm");
    ASSERT_EQ(chmod(hive.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    testsupport::Unchangeable file(hive), hiveFolder(folder);  // permissions do not hold for root
    if (access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "this user can write any folder";

    source::config settings;
    settings.setDisplaySettingsWriter([] {
        std::unique_ptr<platform::RegistryKey> key;
        return platform::RegistryKey::create(platform::Hive::CurrentUser, source::kProductKey, key);
    });
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.dataFolder(), install());
    ASSERT_EQ(settings.notices().size(), 1u);
    EXPECT_NE(settings.notices()[0].find("display settings cannot be saved"), std::string::npos)
        << settings.notices()[0];
    settings.water().animSpeed = 3;
    source::config::SaveResult saved = settings.save();
    EXPECT_TRUE(saved);
    EXPECT_EQ(saved.displaySettings, platform::RegStatus::AccessDenied);
    source::config reread;
    reread.load();
    EXPECT_EQ(reread.water().animSpeed, 3);
    EXPECT_FALSE(platform::isRegularFile(temp_.sub("start/Rillmere.ini")));
}

TEST_F(SaveSafety, SoundFileLoadsWithoutANotice) {
    source::config settings;
    EXPECT_TRUE(settings.load());
    EXPECT_TRUE(settings.notices().empty());
    ASSERT_TRUE(settings.save());
    EXPECT_TRUE(damagedCopies().empty());
}

// Two dialogs: B loaded before A saved. B's save must not silently undo A's, whatever the
// file's dates say; told to, it overwrites, and reloading takes A's settings.
TEST_F(SaveSafety, SaveOverAnotherProcessesSaveAsksFirst) {
    source::config b;
    ASSERT_TRUE(b.load());
    b.pictures().files.append("/photos/b.jpg");

    pid_t a = fork();
    ASSERT_GE(a, 0);
    if (a == 0) {
        source::config settings;
        settings.load();
        settings.water().animSpeed = 100;
        _exit(settings.save() ? 0 : 1);
    }
    int status = 0;
    waitpid(a, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string afterA = testsupport::readFile(file());

    source::config::SaveResult saved = b.save();
    EXPECT_FALSE(saved);
    EXPECT_TRUE(saved.changedOnDisk);
    EXPECT_EQ(testsupport::readFile(file()), afterA) << "A's save is still there";

    ASSERT_TRUE(b.reload());
    EXPECT_EQ(b.water().animSpeed, 100);
    EXPECT_EQ(b.pictures().files.count(), 1u) << "reloading drops B's edit";
    b.pictures().files.append("/photos/b.jpg");
    ASSERT_TRUE(b.save()) << "after the reload the file is the one B knows";

    source::config c;
    ASSERT_TRUE(c.load());
    const std::string known = testsupport::readFile(file());
    std::filesystem::remove(file());
    testsupport::writeFile(file(), known);  // another file and date, the same bytes
    EXPECT_TRUE(c.save()) << "the same bytes are no change";
    c.water().animSpeed = 5;
    std::filesystem::remove(file());
    EXPECT_TRUE(c.save().changedOnDisk) << "removed meanwhile";
    EXPECT_TRUE(c.save(true));
    source::config reread;
    reread.load();
    EXPECT_EQ(reread.water().animSpeed, 5);
}

// Another process holds the registry with BEGIN EXCLUSIVE in its rollback journal, so it cannot
// even be read. The install folder is unknown: nothing is read from or saved into the start
// folder instead; once the lock is gone the save finds the install folder, sees the file there
// it never loaded, and takes it when the user reloads.
TEST_F(SaveSafety, UnreadableRegistryNeverSendsTheSaveElsewhere) {
    const std::string hive = temp_.configHome() + "/tessaly/registry.db";
    testsupport::HolderProcess holder = testsupport::holdExclusively(hive, /*rollbackJournal=*/true);
    ASSERT_TRUE(holder.holding());

    source::config settings;
    EXPECT_FALSE(settings.load());
    ASSERT_EQ(settings.notices().size(), 1u);
    EXPECT_NE(settings.notices()[0].find("locked"), std::string::npos) << settings.notices()[0];
    EXPECT_EQ(settings.pictures().maxFiles, 99) << "defaults, not a file from the start folder";
    source::config::SaveResult saved = settings.save();
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.installFolder, platform::RegStatus::Busy);
    EXPECT_FALSE(platform::isRegularFile(temp_.sub("start/Rillmere.ini")));

    ASSERT_TRUE(holder.release());
    saved = settings.save();
    EXPECT_TRUE(saved.changedOnDisk) << "the install folder's file was never loaded";
    EXPECT_EQ(saved.folder, install());
    ASSERT_TRUE(settings.reload());
    EXPECT_EQ(settings.pictures().maxFiles, 999);
    EXPECT_TRUE(settings.save());
    EXPECT_FALSE(platform::isRegularFile(temp_.sub("start/Rillmere.ini")));
}

// The hive is no database at all: it is rebuilt empty, and the install folder it named is gone
// for this run. The save goes nowhere rather than into the start folder, however often tried.
TEST_F(SaveSafety, InstallFolderLostWithADamagedRegistryIsNotReplacedByTheStartFolder) {
    const std::string hive = temp_.configHome() + "/tessaly/registry.db";
    for (const char* log : {"-wal", "-shm"}) std::filesystem::remove(hive + log);
    testsupport::writeFile(hive, std::string(8192, 'x'));
    source::config settings;
    EXPECT_FALSE(settings.load());
    ASSERT_EQ(settings.notices().size(), 2u);
    EXPECT_NE(settings.notices()[0].find("was damaged"), std::string::npos) << settings.notices()[0];
    EXPECT_NE(settings.notices()[1].find("install folder was lost"), std::string::npos) << settings.notices()[1];
    for (int attempt = 0; attempt < 2; ++attempt) {
        source::config::SaveResult saved = settings.save();
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.installFolder, platform::RegStatus::NotFound);
    }
    EXPECT_FALSE(platform::isRegularFile(temp_.sub("start/Rillmere.ini")));
    EXPECT_EQ(testsupport::readFile(file()), asText(defaultFile())) << "the install folder's file is untouched";
}

}  // namespace
