// Where each entry of the payload lands: the root record is the installation folder itself.
#pragma once

#include <string>
#include <vector>

namespace coms {
class PackFile;
}

namespace setup {

// One absolute path per record, in record order.
std::vector<std::string> payloadPaths(const std::string& installFolder, const coms::PackFile& pack);

}  // namespace setup
