// Whether a shared library can be loaded: the installer's check that a graphics driver is there.
#pragma once

#include <initializer_list>

namespace platform {

// True when any of the named libraries loads (each is unloaded again at once).
bool anyLibraryLoads(std::initializer_list<const char*> names);

}  // namespace platform
