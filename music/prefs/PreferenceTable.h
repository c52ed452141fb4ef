// The process-wide preference table: up to 200 entries of a 260-byte name and a 260-byte value,
// names compared without case, new names appended. Integers and booleans are kept as a 32-bit
// value in the first four bytes of the entry's value. Written only during start-up, before any
// engine thread runs, and read afterwards, so it has no lock.
#pragma once

#include <cstdint>

#include "music/core/Errors.h"

namespace music {

class PreferenceTable {
public:
    static constexpr int kEntries = 200;
    static constexpr int kTextBytes = 260;

    static PreferenceTable& Instance();

    // 2 for a missing name or length, or a missing buffer with a non-zero length; 31 when the
    // name is unknown; 7 when the buffer cannot hold the value and its zero (left empty); else 0
    // with the value copied and the length set to the value's length.
    Error GetString(const char* name, char* text, uint32_t* length) const;
    Error SetString(const char* name, const char* text);
    Error GetInt32(const char* name, int32_t* value) const;
    Error SetInt32(const char* name, int32_t value);
    // 6 whenever the integer read fails.
    Error GetBoolean(const char* name, bool* flag) const;
    Error SetBoolean(const char* name, bool flag);

    int Count() const { return count_; }

private:
    struct Entry {
        char name[kTextBytes];
        char value[kTextBytes];
    };
    const Entry* Find(const char* name) const;
    // The entry of the name, appended when new; null when the table is full or the name too long.
    Entry* FindOrAdd(const char* name);

    Entry entries_[kEntries] = {};
    int count_ = 0;
};

}  // namespace music
