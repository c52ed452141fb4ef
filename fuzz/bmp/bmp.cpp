// Any bytes as a bitmap: no crash, no read outside the data, no unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "screensaver/loaders/DecodeBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screensaver::decodeBmp({data, size});
    return 0;
}
