// The legacy profile: one text file of "[section]" headers and "key=value" lines
// ($XDG_CONFIG_HOME/win.ini, ~/.config/win.ini when unset). Section and key names compare
// without case; values are trimmed of surrounding blanks. Every read looks at the file as
// it is now (other programs may write it); every write rewrites the whole file through a
// temporary file and a rename, so a crash never leaves half a profile. Lines that are not
// sections or keys (comments, blanks) are kept as they were. A file over kMaxProfileBytes is
// read as its whole lines within that size and never rewritten: a write then fails and
// leaves it as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr size_t kMaxProfileBytes = 4 * 1024 * 1024;

// One line of the file as parsed; section and key lines carry their names.
struct ProfileLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string text;   // the line as stored, without its line end
    std::string name;   // section name, or key name
    std::string value;  // key value, trimmed
};

std::vector<ProfileLine> parseProfile(std::string_view text);

class Profile {
public:
    explicit Profile(std::string path);

    // $XDG_CONFIG_HOME/win.ini, or $HOME/.config/win.ini.
    static std::string defaultPath();

    // Value of key in section; false when the file, the section or the key is missing.
    bool read(std::string_view section, std::string_view key, std::string& value) const;

    // Stores value under key, creating the file, section or key as needed. False when the
    // file cannot be read back or written, or when a name or the value holds a line end;
    // the old file is then left as it was.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    const std::string& path() const { return path_; }
    // Over kMaxProfileBytes: readable in part, not writable.
    bool tooLarge() const;

private:
    bool load(std::vector<ProfileLine>& lines, bool& exists, bool forReading = false) const;
    std::string path_;
};

}  // namespace platform
