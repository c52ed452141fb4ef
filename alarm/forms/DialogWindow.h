// A dialog window of the main window's that goes when it is closed (by its buttons, Escape or
// the window manager): it is deleted once control is back in the event loop. closed() is true
// from the moment a close is accepted until then, so that its owner brings up a new dialog in
// place of the dying one. A dialog that handles closeEvent itself ends by calling this one's.
#pragma once

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

namespace dawnbell {

class DialogWindow : public QWidget {
public:
    DialogWindow() : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    bool closed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        closed_ = event->isAccepted();
    }

private:
    bool closed_ = false;
};

// The dialog a slot holds while it is open; nullptr once it is closed, even before it is gone.
template <typename Dialog>
Dialog* openDialog(const QPointer<Dialog>& slot) {
    return slot && !slot->closed() ? slot.data() : nullptr;
}

}  // namespace dawnbell
