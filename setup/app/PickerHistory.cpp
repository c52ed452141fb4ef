/*
 * Reads Qt's settings file on construction and puts its bytes back on destruction, so the object
 * must outlive the picker call.
 */
#include "setup/app/PickerHistory.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>

namespace setup {

PickerHistoryKept::PickerHistoryKept()
    : file_(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()) {
    QFile file(file_);
    existed_ = file.exists();
    if (existed_ && file.open(QIODevice::ReadOnly)) before_ = file.readAll();
}

PickerHistoryKept::~PickerHistoryKept() {
    if (!existed_) {
        QFile::remove(file_);
        return;
    }
    QSaveFile file(file_);
    // QSaveFile replaces the old file only on commit(), so a short write leaves it as it is.
    if (file.open(QIODevice::WriteOnly) && file.write(before_) == before_.size()) file.commit();
}

}  // namespace setup
