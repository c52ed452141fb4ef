// Files and folders as the suite sees them.
//
// Paths read from stored files may use either separator; these helpers accept "\" and "/"
// alike and always produce "/". Folder listings come back sorted by name in byte order, so
// everything built from them (packs, play lists, logs) is the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FolderEntry {
    std::string name;
    bool isDirectory = false;
};

// Absolute path of the running program's own file; empty if it cannot be read.
std::string selfExecutable();

// Empty when the current directory cannot be read (removed under us).
std::string currentDirectory();
bool setCurrentDirectory(std::string_view path);

// Turns every "\" into "/".
std::string nativePath(std::string_view path);

// The part after the last "\" or "/", the whole text when there is none.
std::string_view lastComponent(std::string_view path);

// Folder part of a path (without the final separator); "" when there is none.
std::string parentFolder(std::string_view path);

// Entries of a folder except "." and "..", sorted by name (byte order). Links are reported
// as what they point at. An unreadable folder gives an empty list and sets ok to false.
std::vector<FolderEntry> listFolder(std::string_view path, bool* ok = nullptr);

bool isDirectory(std::string_view path);
bool isRegularFile(std::string_view path);

// A regular file opened for reading (close-on-exec) without waiting on it: an ordinary open of
// a named pipe waits until something writes there. fd is -1 for anything else; notAFile tells
// a path that opened but is no regular file from one that did not open (errno says why).
struct OpenedFile {
    int fd = -1;
    bool notAFile = false;
    uint64_t size = 0;
};
OpenedFile openRegularFile(const std::string& path);

// A free name beside path for keeping a damaged file: path + "." + tag + "-YYYYMMDD-HHMMSS"
// (local time), with "-2", "-3"... added when that name is taken.
std::string datedSiblingName(const std::string& path, std::string_view tag);

// Writes all of data to fd, going on after interrupted or partial writes; false on a failure,
// with errno telling why.
bool writeAll(int fd, std::string_view data);

// Never leaves a half-written file: writes bytes to a temporary file in the same folder (the
// target's name + "." + six characters), flushes it to disk and renames it over path, so readers
// see the old file or the new one, never a mix. The file keeps the old one's permissions; a new
// one gets newFileMode. A replacement holds an flock on its temporary file until its rename; one
// killed before that leaves the file behind, unlocked, and the next replacement of the same
// target removes such unlocked files (where locks do not work, those untouched for ten
// minutes), and nothing else: replacements running side by side keep their files. Answers 0, or the system's error number of the step that failed,
// with path untouched.
int replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode);
// replaceFile with a new file private to its owner; false on any failure.
bool replaceFileAtomically(const std::string& path, std::string_view text);

}  // namespace platform
