// The test folder itself: what it points into itself, what it gives back, how it fails.
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "platform/fs/files.h"

namespace {

using testsupport::Redirect;
using testsupport::TempFolder;

// The marker tells an unset variable from an empty one and keeps a null pointer out of the string.
std::string variable(const char* name) {
    const char* value = getenv(name);
    return value ? value : "(unset)";
}

TEST(TempFolder, RedirectsWhatItIsAskedAndGivesEverythingBack) {
    // Two variables start with known values and one starts unset, so giving back is checked both
    // for restoring a value and for removing one.
    setenv("HOME", "/home/before", 1);
    setenv("TESSALY_TEMP_DIR", "/somewhere", 1);
    unsetenv("XDG_DATA_HOME");
    const std::string startFolder = platform::currentDirectory();
    std::string path;
    {
        TempFolder folder{Redirect::Login | Redirect::CurrentFolder};
        path = folder.path();
        EXPECT_EQ(variable("HOME"), folder.home());
        EXPECT_TRUE(std::filesystem::is_directory(folder.home()));
        EXPECT_EQ(variable("XDG_CONFIG_HOME"), folder.configHome());
        EXPECT_EQ(variable("XDG_DATA_HOME"), folder.dataHome());
        EXPECT_EQ(variable("TESSALY_SYSTEM_DIR"), folder.machineHive());
        EXPECT_EQ(variable("TESSALY_TEMP_DIR"), "(unset)");
        EXPECT_EQ(platform::currentDirectory(), path);
        {
            // The inner folder records the outer one's HOME as the earlier value, so its end must
            // bring back that path and not "/home/before".
            TempFolder inner{Redirect::Home};
            EXPECT_EQ(variable("HOME"), inner.home());
        }
        EXPECT_EQ(variable("HOME"), folder.home()) << "a nested folder gives back the outer one's";
    }
    EXPECT_EQ(variable("HOME"), "/home/before");
    EXPECT_EQ(variable("TESSALY_TEMP_DIR"), "/somewhere");
    EXPECT_EQ(variable("XDG_DATA_HOME"), "(unset)");
    EXPECT_EQ(platform::currentDirectory(), startFolder);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The folder gave back the value this test had set, so it is removed here to keep it from
    // later tests in the same process.
    unsetenv("TESSALY_TEMP_DIR");
}

TEST(TempFolder, NothingRedirectedLeavesAnEmptyFolder) {
    const std::string home = variable("HOME");
    TempFolder folder{Redirect::None};
    // With no redirect chosen, not even the home subfolder is made.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(variable("HOME"), home);
    EXPECT_EQ(folder.path().find('.'), std::string::npos) << "a dot in the path reads as a file type";
}

TEST(TempFolder, RemovesFoldersMadeReadOnlyInside) {
    std::string path;
    {
        TempFolder folder{Redirect::None};
        path = folder.path();
        testsupport::makeFolder(folder / "locked");
        folder.write("locked/file", "x");
        // Mode 0500 has no write bit, so an ordinary user cannot delete the file inside until the
        // clean-up adds the owner's rights, which makes it 0700.
        ASSERT_EQ(chmod((folder / "locked").c_str(), 0500), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFolder, FailsWithTheReasonWhenTheFolderCannotBeMade) {
    try {
        // The exception comes from making the folder itself, before any variable is touched, so
        // there is nothing to give back. The message must carry both the path and the system's
        // reason.
        TempFolder folder{Redirect::Home, "/nonexistent-parent"};
        ADD_FAILURE() << "made " << folder.path();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-parent"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
    }
}

}  // namespace
