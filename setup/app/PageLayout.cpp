/*
 * Fixes a dialog's size from dialog units: 320 by 201 becomes 480 by 326 pixels, fractions
 * dropped.
 */
#include "setup/app/PageLayout.h"

namespace setup {

void preparePage(QDialog& page, int widthUnits, int heightUnits, const QString& caption) {
    page.setFont(QFont("MS Sans Serif", 8));
    page.setFixedSize(dialogUnitsX(widthUnits), dialogUnitsY(heightUnits));
    page.setWindowTitle(caption);
}

}  // namespace setup
