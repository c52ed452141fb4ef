// A folder's files with those of all its subfolders, for the lists that include subfolders.
//
// Names are relative to the folder ("2019/june/a.jpg"); a folder's own files come before its
// subfolders', each level in listFolder's order. Links to folders are followed, but a folder
// already listed (a link back up, two links to one place) is listed once, so a loop ends.
// Unreadable subfolders are passed over.
#pragma once

#include <string_view>
#include <vector>

#include "platform/fs/files.h"

namespace source {

std::vector<platform::FolderEntry> listFolderTree(std::string_view folder);

}  // namespace source
