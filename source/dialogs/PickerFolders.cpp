#include "source/dialogs/PickerFolders.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace source {

namespace {

// Read again at every use: another run may have moved it meanwhile.
QString storePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tessaly/rillmere-pickers.ini";
}

QString keyOf(Picker picker) { return picker == Picker::Folder ? "AddDirectory/lastFolder" : "AddFiles/lastFolder"; }

}  // namespace

QString rememberedFolder(Picker picker) {
    QString folder = QSettings(storePath(), QSettings::IniFormat).value(keyOf(picker)).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void rememberFolder(Picker picker, const QString& folder) {
    if (folder.isEmpty()) return;
    QSettings store(storePath(), QSettings::IniFormat);
    store.setValue(keyOf(picker), folder);
    // QSettings writes through a temporary file and a rename: a second run never reads half a file.
    store.sync();
}

}  // namespace source
