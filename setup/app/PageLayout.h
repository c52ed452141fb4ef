// Sizes of the installer's pages: they were laid out in dialog units of an 8-point
// "MS Sans Serif", one unit being a quarter of its average character width and an eighth of
// its height (6 × 13 pixels at 96 dpi).
#pragma once

#include <QDialog>

namespace setup {

inline int dialogUnitsX(int units) { return units * 6 / 4; }
inline int dialogUnitsY(int units) { return units * 13 / 8; }

// Gives a page its size, font and window title (the installer's caption).
void preparePage(QDialog& page, int widthUnits, int heightUnits, const QString& caption);

}  // namespace setup
