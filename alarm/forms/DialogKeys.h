// Keys a dialog answers as its buttons do.
#pragma once

#include <QKeyEvent>
#include <QPushButton>

namespace dawnbell {

// Escape presses the dialog's Cancel button; true when the key was taken.
inline bool escapeCancels(QKeyEvent* event, QPushButton* cancel) {
    if (event->key() != Qt::Key_Escape) return false;
    cancel->click();
    return true;
}

}  // namespace dawnbell
