/*
 * Tries the names in order with dlopen and stops at the first that loads; an empty list gives
 * false.
 */
#include "platform/shell/LibraryProbe.h"

#include <dlfcn.h>

namespace platform {

bool anyLibraryLoads(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}

}  // namespace platform
