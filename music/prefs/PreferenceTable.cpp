/*
 * Stores preferences in a fixed in-memory array that is searched from the start on each lookup. An
 * entry does not record which type it holds, so a value must be read back with the getter matching
 * its setter. Booleans go through the integer calls as 0 or 1.
 */
#include "music/prefs/PreferenceTable.h"

#include <strings.h>

#include <cstring>

namespace music {

PreferenceTable& PreferenceTable::Instance() {
    static PreferenceTable table;
    return table;
}

const PreferenceTable::Entry* PreferenceTable::Find(const char* name) const {
    for (int i = 0; i < count_; ++i)
        if (strcasecmp(entries_[i].name, name) == 0) return &entries_[i];
    return nullptr;
}

PreferenceTable::Entry* PreferenceTable::FindOrAdd(const char* name) {
    if (const Entry* found = Find(name)) return const_cast<Entry*>(found);
    // A new name of 259 characters still fits with its zero; one of 260 is refused.
    if (count_ == kEntries || strlen(name) >= kTextBytes) return nullptr;
    Entry& entry = entries_[count_++];
    strcpy(entry.name, name);
    memset(entry.value, 0, sizeof entry.value);
    return &entry;
}

Error PreferenceTable::GetString(const char* name, char* text, uint32_t* length) const {
    if (!name || !length || (!text && *length != 0)) return kError_InvalidParameter;
    if (text) text[0] = 0;
    const Entry* entry = Find(name);
    if (!entry) return kError_NoPreferenceValue;
    const size_t valueLength = strnlen(entry->value, kTextBytes - 1);
    // The length counts the zero going in but not coming out: "abc" needs 4 and returns 3. A null
    // text with length 0 also ends here, before memcpy.
    if (valueLength + 1 > *length) return kError_BufferTooSmall;
    memcpy(text, entry->value, valueLength + 1);
    *length = static_cast<uint32_t>(valueLength);
    return kError_Success;
}

Error PreferenceTable::SetString(const char* name, const char* text) {
    if (!name || !text) return kError_InvalidParameter;
    // Checked before FindOrAdd, so a text that is too long does not leave a new, empty entry
    // behind.
    if (strlen(text) >= kTextBytes) return kError_BufferTooSmall;
    Entry* entry = FindOrAdd(name);
    if (!entry) return kError_BufferTooSmall;
    strcpy(entry->value, text);
    return kError_Success;
}

Error PreferenceTable::GetInt32(const char* name, int32_t* value) const {
    if (!name || !value) return kError_InvalidParameter;
    const Entry* entry = Find(name);
    if (!entry) return kError_NoPreferenceValue;
    memcpy(value, entry->value, sizeof *value);
    return kError_Success;
}

Error PreferenceTable::SetInt32(const char* name, int32_t value) {
    if (!name) return kError_InvalidParameter;
    Entry* entry = FindOrAdd(name);
    if (!entry) return kError_BufferTooSmall;
    memset(entry->value, 0, sizeof entry->value);
    memcpy(entry->value, &value, sizeof value);
    return kError_Success;
}

Error PreferenceTable::GetBoolean(const char* name, bool* flag) const {
    if (!name || !flag) return kError_InvalidParameter;
    int32_t value = 0;
    // Unknown names also give kError_PreferencesNotFound here, and the caller's flag stays as it
    // was.
    if (GetInt32(name, &value) != kError_Success) return kError_PreferencesNotFound;
    *flag = value != 0;
    return kError_Success;
}

Error PreferenceTable::SetBoolean(const char* name, bool flag) {
    if (!name) return kError_InvalidParameter;
    return SetInt32(name, flag ? 1 : 0);
}

}  // namespace music
