// Dialog units to pixels, the way the original dialogs were measured: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an eighth of its
// height. Every dialog here is laid out in those units so it keeps its proportions with
// whatever font the desktop offers.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

namespace source {

class DialogUnits {
public:
    // The dialog font: "Arial" 8, or the closest font present.
    static QFont dialogFont();
    explicit DialogUnits(const QFont& font);

    int x(int units) const { return (units * baseWidth_ + 2) / 4; }
    int y(int units) const { return (units * baseHeight_ + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const { return {x(left), y(top), x(width), y(height)}; }
    // Places a child at a rectangle given in dialog units.
    void place(QWidget* child, int left, int top, int width, int height) const;
    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }

private:
    int baseWidth_;
    int baseHeight_;
};

// Sets up a dialog window of the given size in dialog units with the dialog font.
DialogUnits prepareDialog(QWidget* dialog, const QString& caption, int width, int height);

}  // namespace source
