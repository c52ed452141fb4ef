// The installer's requirement check: "requirements:" names a DirectX release (dx8, dx9, dx10);
// here that means a working OpenGL driver must be loadable. The check only warns.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// 8, 9 or 10 for "dx8", "dx9", "dx10" (any case); 0 for anything else or no value.
int requiredDirectXVersion(std::optional<std::string_view> value);

// True when one of the driver libraries loads.
bool graphicsDriverPresent(std::initializer_list<const char*> libraries = {"libGL.so.1", "libEGL.so.1"});

// "At least DirectX 8 is required ..." for the message box.
std::string directXMessage(int version);

}  // namespace setup
