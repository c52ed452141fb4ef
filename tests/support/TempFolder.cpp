/*
 * Makes a uniquely named folder, points the chosen environment variables into it and undoes both
 * at the end. Each redirect records the old value first, and giveBack restores from that record,
 * both at destruction and when the constructor fails halfway. The environment and the current
 * folder belong to the whole process, so nested instances must end in the reverse order of their
 * creation.
 */
#include "tests/support/TempFolder.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "platform/fs/files.h"

namespace testsupport {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error("temporary folder: " + what + ": " + strerror(error));
}

// An empty TMPDIR counts as unset; otherwise the new folder would land directly under the root.
std::string systemTemporaryFolder() {
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// No dot in the name: the alarm clock reads a media type from the first dot of a whole path.
std::string makeUniqueFolder(std::string_view parent) {
    std::string pattern = (parent.empty() ? systemTemporaryFolder() : std::string(parent)) + "/tessaly-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so after success the pattern holds the real
    // path.
    if (!mkdtemp(pattern.data())) fail("cannot make " + pattern, errno);
    return pattern;
}

// Lets the removal into folders a test made read-only or closed.
void openEveryFolder(const std::string& root) {
    std::error_code ignored;
    // The root is opened first, because the walk below cannot list a folder that is closed to its
    // owner.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only on the next increment, so it is opened in time. Links
        // are skipped because permissions() follows them and would change a folder outside the
        // tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
}

const char* const kShellOverrides[] = {"TESSALY_START_MENU_DIR", "TESSALY_DESKTOP_DIR",  "TESSALY_WINDOWS_DIR",
                                       "TESSALY_TEMP_DIR",       "TESSALY_INSTALL_ROOT", "TESSALY_SCREENSAVER_DIR"};

}  // namespace

TempFolder::TempFolder(Redirect::Mask redirects, std::string_view parent)
    : path_(makeUniqueFolder(parent)), startFolder_(platform::currentDirectory()) {
    // A destructor does not run for an object whose constructor threw, so whatever was already
    // redirected or made is given back here before the error goes on.
    try {
        if (redirects & Redirect::Home) {
            makeFolder(home());
            redirect("HOME", home());
        }
        if (redirects & Redirect::ConfigHome) {
            makeFolder(configHome());
            redirect("XDG_CONFIG_HOME", configHome());
        }
        if (redirects & Redirect::DataHome) redirect("XDG_DATA_HOME", dataHome());
        if (redirects & Redirect::CacheHome) {
            makeFolder(cacheHome());
            redirect("XDG_CACHE_HOME", cacheHome());
        }
        if (redirects & Redirect::MachineHive) redirect("TESSALY_SYSTEM_DIR", machineHive());
        if (redirects & Redirect::ShellFolders)
            for (const char* name : kShellOverrides) redirect(name, std::nullopt);
        if ((redirects & Redirect::CurrentFolder) && !platform::setCurrentDirectory(path_))
            fail("cannot work in " + path_, errno);
    } catch (...) {
        giveBack();
        throw;
    }
}

void TempFolder::redirect(const char* variable, const std::optional<std::string>& value) {
    const char* before = getenv(variable);
    // Saved before the change, and as a copy, since setenv may invalidate the pointer from getenv.
    // No value means the variable was unset, which differs from empty.
    saved_.emplace_back(variable, before ? std::optional<std::string>(before) : std::nullopt);
    const int result = value ? setenv(variable, value->c_str(), 1) : unsetenv(variable);
    if (result != 0) fail(std::string("cannot set ") + variable, errno);
}

std::string TempFolder::write(std::string_view name, std::string_view bytes) const {
    std::string file = sub(name);
    writeFile(file, bytes);
    return file;
}

TempFolder::~TempFolder() { giveBack(); }

void TempFolder::giveBack() {
    // Newest first, so a variable recorded twice would end with its oldest value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    saved_.clear();
    // The process leaves the folder before it is removed.
    platform::setCurrentDirectory(startFolder_);
    openEveryFolder(path_);
    // Errors are dropped because this also runs in the destructor, where an exception would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
