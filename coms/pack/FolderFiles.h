// Files and folders reached through an open folder, never through a path: inside a folder the
// installer owns, a symbolic link already there is not followed, and a file appears under its
// name only once it is whole, so a crash leaves no short file that looks finished.
#pragma once

#include "coms/pack/PackIo.h"

#include <string>
#include <vector>

namespace coms::pack_io {

// The folder name inside the open folder at, as a descriptor. followLink false refuses a name
// that is a symbolic link (errno ELOOP); an invalid Fd on failure, errno set.
Fd openFolderAt(int at, const std::string& name, bool followLink);

// What is at name inside folder at, without following a link there.
enum class EntryKind { Missing, Folder, Link, Other };
EntryKind entryKindAt(int at, const std::string& name);

// What writers killed before publishing left in a folder: files under the hidden names a
// PendingFile gives. The folder is read once, when made; remove(name) then deletes those of
// one name (files only, not folders or links), at no cost where there are none.
class Leftovers {
public:
    explicit Leftovers(int folder);
    void remove(const std::string& name);

private:
    Fd folder_;
    std::vector<std::string> hidden_;  // entries of a hidden name's form, for any name
};

// A file being written in an open folder: unnamed while it is written where the file system
// allows it (nothing stays behind if the process dies), else under a random hidden name.
// publish() gives it its final name, replacing a file or a link there (the link itself, not
// what it points at). Dropped unpublished, it is removed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // mode is the usual creation mode, the umask applies.
    bool create(int folder, const std::string& name, unsigned mode = 0666);
    int fd() const { return fd_.get(); }
    // Closes the file and names it; false (and nothing named) when either fails, errno set.
    bool publish();

private:
    bool linkUnnamed(const std::string& as);
    void drop();

    Fd fd_;
    int folder_ = -1;
    std::string name_;
    std::string temporary_;  // empty while the file has no name
};

// A file at a path, written as a PendingFile in its folder (the path itself may pass through
// links: the caller chose it); commit() gives it the final name.
class AtomicOutput {
public:
    AtomicOutput() = default;
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    bool create(const std::string& path, std::string& error);
    int fd() const { return file_.fd(); }
    PendingFile& pending() { return file_; }
    bool commit(std::string& error);

private:
    Fd folder_;
    PendingFile file_;
    std::string path_;
};

}  // namespace coms::pack_io
