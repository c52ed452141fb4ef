/*
 * Turns a requirement word into a DirectX number, probes for driver libraries and words the
 * warning. The functions do not call one another; the caller joins them.
 */
#include "setup/params/Requirements.h"

#include "platform/shell/LibraryProbe.h"
#include "platform/text/Blanks.h"
#include "setup/params/ParamLookup.h"

namespace setup {

int requiredDirectXVersion(std::optional<std::string_view> value) {
    // No value and an unknown word both give 0, which stands for no check.
    if (!value) return 0;
    if (platform::equalNoCase(*value, "dx8")) return 8;
    if (platform::equalNoCase(*value, "dx9")) return 9;
    if (platform::equalNoCase(*value, "dx10")) return 10;
    return 0;
}

bool graphicsDriverPresent(std::initializer_list<const char*> libraries) {
    return platform::anyLibraryLoads(libraries);
}

std::string directXMessage(int version) {
    return "At least DirectX " + std::to_string(version) +
           " is required to run this program,please install the latest DirectX,you can get it free from most download sites";
}

}  // namespace setup
