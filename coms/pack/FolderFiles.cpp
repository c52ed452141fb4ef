/*
 * Writes files that take their final name only when published. AtomicOutput splits a path into
 * folder and name, and PendingFile creates a temporary file in that folder, unnamed where possible
 * and otherwise under a hidden random name. Publishing links or renames it into place, while
 * dropping it discards what was not published. Leftovers recognises the same hidden names in a
 * folder and deletes those belonging to a given name. PendingFile keeps just the folder's
 * descriptor number, so the folder must stay open until the file is published or dropped.
 */
#include "coms/pack/FolderFiles.h"

#include "platform/fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace coms::pack_io {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomLetters = 8;

// ".name." ahead of the random letters, short enough for any name the format allows.
std::string hiddenPrefix(const std::string& name) { return "." + name.substr(0, 200) + "."; }

bool isRandomLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ".name.XXXXXXXX" with random letters.
std::string hiddenName(const std::string& name, unsigned attempt) {
    unsigned char random[kRandomLetters] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) {
        // No entropy to be had: the process, the attempt and the clock still tell names apart.
        const uint64_t mixed = (static_cast<uint64_t>(getpid()) << 32) ^ (uint64_t{attempt} << 24) ^
                               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // Eight letters use up the 64 mixed bits exactly, the last shift being 56; more letters
        // would shift past the word.
        for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mixed >> (8 * i));
    }
    std::string hidden = hiddenPrefix(name);
    // The minus one leaves out the string's zero byte, so 62 letters remain: a byte of 200 gives
    // 200 % 62 = 14, the letter o.
    for (unsigned char r : random) hidden += kLetters[r % (sizeof kLetters - 1)];
    return hidden;
}

// Whether entry has the form of a hidden name, for whatever name.
bool looksHidden(std::string_view entry) {
    // The shortest match is 11 bytes, a one-byte name between two dots and eight letters; testing
    // the size first keeps the later index in range.
    if (entry.size() < kRandomLetters + 3 || entry.front() != '.' || entry[entry.size() - kRandomLetters - 1] != '.')
        return false;
    for (char c : entry.substr(entry.size() - kRandomLetters))
        if (!isRandomLetter(c)) return false;
    return true;
}

}  // namespace

Fd openFolderAt(int at, const std::string& name, bool followLink) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    Fd folder(::openat(at, name.c_str(), flags));
    // Linux reports ENOTDIR for a link opened with these flags, so it becomes ELOOP to let callers
    // tell a refused link from a plain file.
    if (!folder && !followLink && errno == ENOTDIR && entryKindAt(at, name) == EntryKind::Link) errno = ELOOP;
    return folder;
}

EntryKind entryKindAt(int at, const std::string& name) {
    struct stat st;
    // Any failure counts as Missing, not just an absent entry.
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return EntryKind::Other;
}

Leftovers::Leftovers(int folder) {
    // A descriptor of its own: reading the folder moves the position of the one it is read by.
    folder_.reset(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) return;
    Fd reading(::dup(folder_.get()));
    DIR* dir = reading ? ::fdopendir(reading.get()) : nullptr;
    if (!dir) return;
    // The directory stream now owns this descriptor and closedir closes it; keeping it here too
    // would close it twice.
    reading.release();
    while (const struct dirent* entry = ::readdir(dir))
        if (looksHidden(entry->d_name)) hidden_.emplace_back(entry->d_name);
    ::closedir(dir);
}

void Leftovers::remove(const std::string& name) {
    if (hidden_.empty()) return;
    const std::string prefix = hiddenPrefix(name);
    std::erase_if(hidden_, [&](const std::string& entry) {
        // The exact length keeps other names out: for "a" the prefix ".a." also starts
        // ".a.b.XXXXXXXX", but that has 13 bytes instead of 11.
        if (entry.size() != prefix.size() + kRandomLetters || !entry.starts_with(prefix)) return false;
        if (entryKindAt(folder_.get(), entry) == EntryKind::Other) ::unlinkat(folder_.get(), entry.c_str(), 0);
        // The entry leaves the list even when it was a folder, a link or already gone, so it is
        // not tried again.
        return true;
    });
}

PendingFile::~PendingFile() { drop(); }

bool PendingFile::create(int folder, const std::string& name, unsigned mode) {
    drop();
    folder_ = folder;
    name_ = name;
    // An unnamed file disappears with its last descriptor, so an interrupted write leaves nothing
    // to sweep.
    fd_.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (fd_) return true;
    // No unnamed files here (some file systems lack them): a hidden name, never an existing one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string hidden = hiddenName(name, static_cast<unsigned>(attempt));
        fd_.reset(::openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd_) {
            temporary_ = hidden;
            return true;
        }
        // Only a name collision is worth another random name; other errors would recur.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool PendingFile::linkUnnamed(const std::string& as) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    // linkat follows the /proc link to the open file itself, and it fails with EEXIST instead of
    // replacing an existing name, which publish relies on.
    return ::linkat(AT_FDCWD, self.c_str(), folder_, as.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool PendingFile::publish() {
    if (!fd_) return false;
    if (temporary_.empty()) {
        // Straight to the final name when it is free; a name in use is replaced by a rename.
        if (linkUnnamed(name_)) return fd_.close();
        if (errno != EEXIST) return false;
        // A link cannot replace a file, so the unnamed file first gets a hidden name that the
        // rename below can move over the target.
        for (int attempt = 0; attempt < 16 && temporary_.empty(); ++attempt) {
            std::string hidden = hiddenName(name_, static_cast<unsigned>(attempt));
            if (linkUnnamed(hidden))
                temporary_ = hidden;
            else if (errno != EEXIST)
                return false;
        }
        if (temporary_.empty()) return false;
    }
    // Closing before the rename means an error reported at close leaves the old file in place;
    // temporary_ stays set, so drop still removes the hidden file.
    if (!fd_.close()) return false;
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
}

void PendingFile::drop() {
    fd_.reset();
    if (!temporary_.empty()) {
        // The unlink may change errno, which callers still read for the reason of an earlier
        // failure.
        const int saved = errno;
        ::unlinkat(folder_, temporary_.c_str(), 0);
        errno = saved;
    }
    temporary_.clear();
}

AtomicOutput::~AtomicOutput() = default;

bool AtomicOutput::create(const std::string& path, std::string& error) {
    path_ = platform::nativePath(path);
    if (path_.empty()) {
        error = "cannot create a file without a name";
        return false;
    }
    std::string folder = platform::parentFolder(path_);
    // With no parent folder, a leading slash decides: "/a" goes into the root, "a" into the
    // current folder.
    if (folder.empty()) folder = path_.front() == '/' ? "/" : ".";
    folder_ = openFolderAt(AT_FDCWD, folder, true);
    if (!folder_ || !file_.create(folder_.get(), std::string(platform::lastComponent(path_)))) {
        error = "cannot create " + path_ + ": " + systemError();
        return false;
    }
    return true;
}

bool AtomicOutput::commit(std::string& error) {
    if (!file_.publish()) {
        error = "cannot write " + path_ + ": " + systemError();
        return false;
    }
    return true;
}

}  // namespace coms::pack_io
