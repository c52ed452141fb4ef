// Result codes of the music engine: 32-bit, 0 is success. Codes 0 to 71 have one message each;
// the decode stage adds 1001 to 1003 and a few operations answer 255 for a missing argument.
#pragma once

#include <cstdint>

namespace music {

using Error = int32_t;

enum : Error {
    kError_Success = 0,
    kError_UnknownError = 1,
    kError_InvalidParameter = 2,
    kError_NoFilesFound = 5,
    kError_PreferencesNotFound = 6,
    kError_BufferTooSmall = 7,
    kError_OutOfMemory = 8,
    kError_NoMoreLibDirs = 14,
    kError_NullValue = 15,
    kError_InvalidError = 16,
    kError_PluginNotInitialized = 17,
    kError_SeekNotSupported = 20,
    kError_NoDataAvailable = 24,
    kError_SeekFailed = 25,
    kError_ThreadNotCreated = 26,
    kError_Interrupt = 28,
    kError_EventPending = 29,
    kError_NoPreferenceValue = 31,
    kError_EndOfStream = 33,
    kError_FormatNotSupported = 42,
    kError_LastError = 71,
    // Private to the decode stage.
    kError_NoSyncFound = 1001,
    kError_DecoderInitFailed = 1002,
    kError_NoDecoderThread = 1003,
    kError_MissingArgument = 255,
};

// The message of a code in 0..71, null for any other.
const char* ErrorString(Error code);

}  // namespace music
