/*
 * Converts by copying the text after the seven-character scheme, then patching the drive letter
 * and separators in place. Both directions report the needed length even when the text is too
 * small, so a caller can retry.
 */
#include "music/input/FileUrl.h"

#include <strings.h>

#include <cstring>

namespace music {

namespace {
constexpr char kScheme[] = "file://";
constexpr size_t kSchemeLength = 7;
}  // namespace

Error FilePathToURL(const char* path, char* text, uint32_t* length) {
    if (!path || !text || !length) return kError_InvalidParameter;
    // No drive letters to add here: a leading separator is the file system's root already.
    const size_t needed = strlen(path) + kSchemeLength;
    // Decided before the length is overwritten: "/a.mp3" needs 13 characters, so the capacity must
    // be at least 14.
    const bool fits = *length >= needed + 1;
    *length = static_cast<uint32_t>(needed);
    if (!fits) return kError_BufferTooSmall;
    memcpy(text, kScheme, kSchemeLength);
    strcpy(text + kSchemeLength, path);
    // Testing the first character keeps an empty path from being read past its zero.
    if (path[0] && path[1] == ':') text[kSchemeLength + 1] = '|';
    for (char* c = text + kSchemeLength; *c; ++c)
        if (*c == '\\') *c = '/';
    return kError_Success;
}

Error URLToFilePath(const char* location, char* text, uint32_t* length) {
    if (!location || !text || !length || strncasecmp(location, kScheme, kSchemeLength) != 0)
        return kError_InvalidParameter;
    const size_t needed = strlen(location) - kSchemeLength + 1;
    const bool fits = *length >= needed;
    *length = static_cast<uint32_t>(needed);
    if (!fits) return kError_BufferTooSmall;
    strcpy(text, location + kSchemeLength);
    if (text[0] && text[1] == '|') text[1] = ':';
    for (char* c = text; *c; ++c)
        if (*c == '\\') *c = '/';
    return kError_Success;
}

}  // namespace music
