// Qt's folder picker records its history (last folder, sidebar) in the user's "QtProject"
// settings file when it closes. An installer leaves no such trace: while one of these objects
// lives the picker may write, and at its end the file is as it was before (or gone again).
#pragma once

#include <QByteArray>
#include <QString>

namespace setup {

class PickerHistoryKept {
public:
    PickerHistoryKept();
    ~PickerHistoryKept();
    PickerHistoryKept(const PickerHistoryKept&) = delete;
    PickerHistoryKept& operator=(const PickerHistoryKept&) = delete;

private:
    QString file_;
    bool existed_ = false;
    QByteArray before_;
};

}  // namespace setup
