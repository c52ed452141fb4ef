// The user's hive as a real SQLite file in trouble: damaged, read-only, locked by another process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fs/files.h"
#include "platform/registry/Registry.h"
#include "tests/support/HolderProcess.h"
#include "tests/support/SqliteHold.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unchangeable.h"

using namespace platform;

namespace {

constexpr const char* kProduct = "Software\\Tessaly\\Rillmere";

// Each test, and each case, gets its own hive.
class TestHive {
public:
    std::string hiveFolder() const { return folder_.configHome() + "/tessaly"; }
    std::string hive() const { return hiveFolder() + "/registry.db"; }

    // A hive holding the product key with its install folder and enough other keys to fill
    // several pages, all folded into the main file (no log beside it).
    void makeHive(int otherKeys) {
        std::unique_ptr<RegistryKey> key;
        ASSERT_EQ(RegistryKey::create(Hive::CurrentUser, kProduct, key), RegStatus::Ok);
        ASSERT_EQ(key->writeString("installdir", "/opt/Rillmere"), RegStatus::Ok);
        for (int i = 0; i < otherKeys; ++i) {
            std::unique_ptr<RegistryKey> other;
            ASSERT_EQ(RegistryKey::create(Hive::CurrentUser, "Software\\Filler\\key number " + std::to_string(i),
                                          other),
                      RegStatus::Ok);
        }
        key.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(hive().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    static std::string installFolder() {
        std::unique_ptr<RegistryKey> key;
        std::string folder;
        if (RegistryKey::open(Hive::CurrentUser, kProduct, RegAccess::Read, key) == RegStatus::Ok)
            key->readString("installdir", folder);
        return folder;
    }

    std::vector<std::string> setAside() const {
        std::vector<std::string> names;
        for (const auto& e : listFolder(hiveFolder()))
            if (e.name.starts_with("registry.db.damaged-") && !e.name.ends_with("-wal") && !e.name.ends_with("-shm"))
                names.push_back(e.name);
        return names;
    }

private:
    testsupport::TempFolder folder_;
};

class DamagedHiveTest : public ::testing::Test, public TestHive {};

TEST(DamagedHive, DamagedHiveIsSetAsideAndRebuiltWithWhatCanBeRead) {
    struct Case {
        const char* what;
        bool garbage;  // the whole file, else only its last page
        bool installFolderKept;
    };
    for (const Case& c : {Case{"last page overwritten", false, true}, Case{"not a database", true, false}}) {
        SCOPED_TRACE(c.what);
        TestHive h;
        takeRegistryNotices();
        h.makeHive(400);
        const std::string hive = h.hive(), hiveFolder = h.hiveFolder();
        const std::string before = testsupport::readFile(hive);
        ASSERT_GT(before.size(), 8u * 4096);
        std::string damaged = before;
        if (c.garbage)
            damaged.assign(before.size(), 'x');
        else
            damaged.replace(damaged.size() - 4096, 4096, std::string(4096, '\x5a'));
        testsupport::writeFile(hive, damaged);
        testsupport::writeFile(hive + ".rebuilding", "left by a repair that was killed");

        EXPECT_EQ(TestHive::installFolder(), c.installFolderKept ? "/opt/Rillmere" : "");
        std::vector<std::string> notices = takeRegistryNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("was damaged"), std::string::npos) << notices[0];
        ASSERT_EQ(h.setAside().size(), 1u);
        EXPECT_EQ(testsupport::readFile(hiveFolder + "/" + h.setAside()[0]), damaged) << "kept as it was";
        EXPECT_NE(notices[0].find(h.setAside()[0]), std::string::npos) << notices[0];

        // The rebuilt hive is sound: written, read again, no second repair, nothing more told.
        std::unique_ptr<RegistryKey> key;
        ASSERT_EQ(RegistryKey::create(Hive::CurrentUser, kProduct, key), RegStatus::Ok);
        ASSERT_EQ(key->writeDword("Leave Black", 1), RegStatus::Ok);
        uint32_t leaveBlack = 0;
        EXPECT_EQ(key->readDword("Leave Black", leaveBlack), RegStatus::Ok);
        EXPECT_EQ(leaveBlack, 1u);
        EXPECT_TRUE(takeRegistryNotices().empty());
        EXPECT_EQ(h.setAside().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(hive + ".rebuilding"));
    }
}

// The hive's file and folder cannot be written and its shared-memory index is gone: it is still
// read whole, its log included, and writing says so.
TEST_F(DamagedHiveTest, ReadOnlyHiveIsReadAndRefusesWrites) {
    makeHive(0);
    {
        std::unique_ptr<RegistryKey> key;
        ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, kProduct, RegAccess::All, key), RegStatus::Ok);
        ASSERT_EQ(key->writeDword("Leave Black", 1), RegStatus::Ok);
    }
    ASSERT_GT(std::filesystem::file_size(hive() + "-wal"), 0u) << "the last write waits in the log";
    std::filesystem::remove(hive() + "-shm");
    ASSERT_EQ(chmod(hive().c_str(), 0444), 0);
    ASSERT_EQ(chmod(hiveFolder().c_str(), 0555), 0);
    // Permissions do not hold for root; the immutable flag does.
    testsupport::Unchangeable file(hive()), folder(hiveFolder());
    if (access(hiveFolder().c_str(), W_OK) == 0) {
        chmod(hiveFolder().c_str(), 0755);
        GTEST_SKIP() << "this user can write any folder";
    }

    EXPECT_EQ(installFolder(), "/opt/Rillmere");
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, kProduct, RegAccess::Read, key), RegStatus::Ok);
    uint32_t leaveBlack = 0;
    EXPECT_EQ(key->readDword("Leave Black", leaveBlack), RegStatus::Ok);
    EXPECT_EQ(leaveBlack, 1u);
    EXPECT_EQ(RegistryKey::create(Hive::CurrentUser, kProduct, key), RegStatus::AccessDenied);
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, kProduct, RegAccess::All, key), RegStatus::AccessDenied);
    EXPECT_TRUE(takeRegistryNotices().empty()) << "read-only is not damaged";
    EXPECT_FALSE(std::filesystem::exists(hive() + "-shm"));
}

// Another process holds the hive with BEGIN EXCLUSIVE: reading goes on, a write answers Busy
// after a short wait instead of failing as anything else, and succeeds once the lock is gone.
TEST_F(DamagedHiveTest, HiveLockedByAnotherProcessAnswersBusyAndCanBeRetried) {
    makeHive(0);
    testsupport::HolderProcess holder = testsupport::holdExclusively(hive());
    ASSERT_TRUE(holder.holding());

    EXPECT_EQ(installFolder(), "/opt/Rillmere");
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, kProduct, RegAccess::All, key), RegStatus::Ok);
    EXPECT_EQ(key->writeDword("Leave Black", 1), RegStatus::Busy);
    std::unique_ptr<RegistryKey> created;
    EXPECT_EQ(RegistryKey::create(Hive::CurrentUser, "Software\\Tessaly\\New", created), RegStatus::Busy);
    EXPECT_TRUE(takeRegistryNotices().empty()) << "locked is not damaged";

    EXPECT_TRUE(holder.release());
    EXPECT_EQ(key->writeDword("Leave Black", 1), RegStatus::Ok);
    EXPECT_EQ(RegistryKey::create(Hive::CurrentUser, "Software\\Tessaly\\New", created), RegStatus::Ok);
}

}  // namespace
