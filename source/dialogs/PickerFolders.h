// Where the list dialog's pickers open: the folder each picker was last used in, kept across
// runs in Qt's settings file $XDG_CONFIG_HOME/tessaly/rillmere-pickers.ini. A remembered
// folder that is gone reads as none, and the picker opens where the system chooses.
#pragma once

#include <QString>

namespace source {

enum class Picker { Folder, Files };

QString rememberedFolder(Picker picker);
void rememberFolder(Picker picker, const QString& folder);

}  // namespace source
