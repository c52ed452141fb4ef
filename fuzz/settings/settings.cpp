// Settings file bytes into the settings tree: nothing may read outside the bytes, and what was
// taken must survive a save and a second load unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "source/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    source::config settings;
    settings.loadSections({data, size});
    std::vector<uint8_t> saved = settings.saveSections();
    source::config again;
    again.loadSections(saved);
    if (again.saveSections() != saved) std::abort();
    return 0;
}
