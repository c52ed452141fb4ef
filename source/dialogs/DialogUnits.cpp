/*
 * Measures a font once and converts dialog units to pixels from the result, so a window and its
 * controls scale together. prepareDialog sets the font before measuring and returns the units for
 * placing the children.
 */
#include "source/dialogs/DialogUnits.h"

#include <QFontMetrics>

namespace source {

QFont DialogUnits::dialogFont() {
    QFont font("Arial");
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    // The average over the 52 letters, rounded as the original measured it.
    int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // letters / 26 is twice the average width: 338 pixels give 13, then (13 + 1) / 2 = 7.
    baseWidth_ = std::max(1, (letters / 26 + 1) / 2);
    baseHeight_ = std::max(1, metrics.height());
}

void DialogUnits::place(QWidget* child, int left, int top, int width, int height) const {
    child->setGeometry(rect(left, top, width, height));
}

DialogUnits prepareDialog(QWidget* dialog, const QString& caption, int width, int height) {
    dialog->setFont(DialogUnits::dialogFont());
    dialog->setWindowTitle(caption);
    DialogUnits units(dialog->font());
    dialog->setFixedSize(units.x(width), units.y(height));
    return units;
}

}  // namespace source
