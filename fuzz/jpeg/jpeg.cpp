// Any bytes as a JPEG (EXIF orientation included): no crash, no unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "screensaver/loaders/DecodeJpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screensaver::decodeJpeg({data, size});
    return 0;
}
