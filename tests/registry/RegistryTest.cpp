/*
 * Exercises the registry against hives in a temporary folder: values are stored, read back through
 * other handles, deleted and written by two processes at once. Keys are reached by path through
 * static functions of RegistryKey, which hand out handles, and values then go through a handle.
 * Several tests keep one handle open while the same tree is read or changed by another way,
 * because stored data has to be seen by all of them. Failures come back as a RegStatus, and the
 * tests check which one, not just that there was one.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

using namespace platform;

namespace {

// Each test gets its own hives, so parallel test processes never share a database.
class RegistryTest : public ::testing::Test {
protected:
    // A failure is recorded without stopping, since a fatal gtest assertion cannot be used in a
    // function that returns a value. The result is then null, so callers that go on to use the key
    // should check it first.
    std::unique_ptr<RegistryKey> create(std::string_view path, Hive hive = Hive::CurrentUser) {
        std::unique_ptr<RegistryKey> key;
        EXPECT_EQ(RegistryKey::create(hive, path, key), RegStatus::Ok);
        return key;
    }

    // Built before the test body runs, so the redirection to private hives is in place before the
    // first key is created.
    testsupport::TempFolder folder_;
};

TEST_F(RegistryTest, TypedValuesRoundTripAndNamesIgnoreCase) {
    auto key = create("Software\\Tessaly\\Rillmere");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->writeString("installdir", "/opt/Tessaly/Rillmere"), RegStatus::Ok);
    // The top bit is set, so a value that passed through a signed or narrower type would come back
    // changed.
    ASSERT_EQ(key->writeDword("AllScreensSame", 0xDEADBEEF), RegStatus::Ok);
    // The zero in fourth place and the eleven at the end check that binary data keeps its given
    // length and does not stop at a zero.
    const uint8_t id[16] = {1, 2, 3, 0, 5};
    ASSERT_EQ(key->writeBinary("Adapter ID", id, sizeof id), RegStatus::Ok);

    std::unique_ptr<RegistryKey> again;
    // Opening with slashes and other case must reach the key that was created with backslashes.
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, "software/TESSALY/rillmere", RegAccess::Read, again), RegStatus::Ok);
    std::string text;
    uint32_t word = 0;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(again->readString("INSTALLDIR", text), RegStatus::Ok);
    EXPECT_EQ(text, "/opt/Tessaly/Rillmere");
    EXPECT_EQ(again->readDword("allscreenssame", word), RegStatus::Ok);
    EXPECT_EQ(word, 0xDEADBEEFu);
    EXPECT_EQ(again->readBinary("adapter id", bytes), RegStatus::Ok);
    EXPECT_EQ(bytes, std::vector<uint8_t>(id, id + 16));

    RegType type;
    // The raw read shows what is stored: 22 bytes for the 21 characters of the path. readString
    // leaves the final zero out.
    EXPECT_EQ(again->readRaw("installdir", type, bytes), RegStatus::Ok);
    EXPECT_EQ(type, RegType::String);
    EXPECT_EQ(bytes.size(), text.size() + 1) << "strings are stored with their terminating zero";
    EXPECT_EQ(again->readDword("installdir", word), RegStatus::WrongType);
    EXPECT_EQ(again->readString("missing", text), RegStatus::NotFound);
    EXPECT_EQ(again->writeDword("x", 1), RegStatus::AccessDenied) << "a key opened for reading refuses writes";
}

TEST_F(RegistryTest, SubkeysEnumerateInCreationOrderAndDeleteWithTheirTree) {
    auto product = create("Software/Tessaly/Rillmere");
    // Screen 2 is made before Screen 1 so that creation order and alphabetical order differ. The
    // returned handles are dropped at once; the keys stay.
    create("Software/Tessaly/Rillmere/Screen 2");
    create("Software/Tessaly/Rillmere/Screen 1");
    auto deep = create("Software/Tessaly/Rillmere/Screen 1/Deeper");
    ASSERT_EQ(deep->writeDword("v", 7), RegStatus::Ok);

    std::vector<std::string> names;
    ASSERT_EQ(product->subkeys(names), RegStatus::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"Screen 2", "Screen 1"}));

    ASSERT_EQ(product->deleteSubkey("screen 1"), RegStatus::Ok);
    ASSERT_EQ(product->subkeys(names), RegStatus::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"Screen 2"}));
    EXPECT_EQ(deep->writeDword("v", 8), RegStatus::NotFound)
        << "a handle to a removed key fails, it does not resurrect it";
    std::unique_ptr<RegistryKey> gone;
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software/Tessaly/Rillmere/Screen 1/Deeper", RegAccess::Read, gone),
              RegStatus::NotFound);

    // Removing Software\Tessaly takes everything below it along but must leave its parent Software
    // in place.
    EXPECT_EQ(RegistryKey::remove(Hive::CurrentUser, "Software\\Tessaly"), RegStatus::Ok);
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software/Tessaly/Rillmere", RegAccess::Read, gone),
              RegStatus::NotFound);
    std::unique_ptr<RegistryKey> software;
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software", RegAccess::Read, software), RegStatus::Ok);
}

TEST_F(RegistryTest, RemoveIfEmptyKeepsKeysThatHoldAnything) {
    // A holds only a value and B only a subkey: either is enough to keep a key. C has neither and
    // goes.
    auto valued = create("Software/A");
    ASSERT_EQ(valued->writeString("x", "y"), RegStatus::Ok);
    create("Software/B/Child");
    create("Software/C");
    struct Case {
        const char* path;
        RegStatus status;
        bool removed;
    } cases[] = {{"Software/A", RegStatus::Ok, false},
                 {"Software/B", RegStatus::Ok, false},
                 {"Software/C", RegStatus::Ok, true},
                 {"Software/Missing", RegStatus::NotFound, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, so the call has to set it in every case,
        // also when the key is missing.
        bool removed = !c.removed;
        EXPECT_EQ(RegistryKey::removeIfEmpty(Hive::CurrentUser, c.path, removed), c.status) << c.path;
        EXPECT_EQ(removed, c.removed) << c.path;
        std::unique_ptr<RegistryKey> key;
        // The key must still open exactly when it existed and was kept: true for A and B, false
        // for C and Missing.
        EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, c.path, RegAccess::Read, key) == RegStatus::Ok,
                  c.status == RegStatus::Ok && !c.removed)
            << c.path;
    }
}

TEST_F(RegistryTest, MachineHiveThatCannotBeWrittenFailsCleanly) {
    // A folder that cannot be made, even by root: the state of a normal user facing /var/lib.
    setenv("TESSALY_SYSTEM_DIR", "/proc/self/no-such-folder", 1);
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(RegistryKey::create(Hive::LocalMachine,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rillmere", key),
              RegStatus::AccessDenied);
    EXPECT_FALSE(key);
    // Reading a hive that does not exist reports NotFound, not AccessDenied, so callers can treat
    // it like any absent key. Only creating is refused.
    EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, "Software", RegAccess::Read, key), RegStatus::NotFound);
    EXPECT_EQ(RegistryKey::remove(Hive::LocalMachine, "Software"), RegStatus::NotFound);
    EXPECT_TRUE(create("Software/Tessaly")) << "the user's hive is unaffected";
}

TEST_F(RegistryTest, TwoWritingProcessesLoseNothing) {
    create("Software/Tessaly/Shared");
    constexpr int kWrites = 150;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        // Both children inherit the redirected hive, so they compete for the same database.
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            bool ok = true;
            for (int i = 0; i < kWrites && ok; ++i) {
                std::unique_ptr<RegistryKey> key;
                std::string sub = "Software/Tessaly/Shared/p" + std::to_string(child) + "-" + std::to_string(i);
                // The order matters: key is null unless create succeeded, and && keeps writeDword
                // from being called on it then.
                ok = RegistryKey::create(Hive::CurrentUser, sub, key) == RegStatus::Ok &&
                     key->writeDword("n", static_cast<uint32_t>(i)) == RegStatus::Ok;
            }
            // _exit ends the child right here. Returning would let it run the parent's checks and
            // destroy the fixture, with the shared folder, while the other child is still writing.
            _exit(ok ? 0 : 1);
        }
    }
    // Both children must have ended before the keys are counted.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::unique_ptr<RegistryKey> shared;
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, "Software/Tessaly/Shared", RegAccess::Read, shared), RegStatus::Ok);
    std::vector<std::string> names;
    ASSERT_EQ(shared->subkeys(names), RegStatus::Ok);
    // Names run from p0-0 to p1-149 and none repeats, so a write that was lost to the other
    // process shows as a count below 300.
    EXPECT_EQ(names.size(), 2u * kWrites);
    std::unique_ptr<RegistryKey> last;
    ASSERT_EQ(RegistryKey::open(Hive::CurrentUser, "Software/Tessaly/Shared/p1-149", RegAccess::Read, last),
              RegStatus::Ok);
    uint32_t n = 0;
    EXPECT_EQ(last->readDword("n", n), RegStatus::Ok);
    EXPECT_EQ(n, 149u);
}

}  // namespace
