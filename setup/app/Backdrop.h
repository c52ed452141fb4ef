// The installer's full-screen backdrop: a borderless window over the whole screen whose one
// view paints, row by row, a fade from blue-grey at the top to black at the bottom, and the
// caption in large bold italic white letters at the top left. Sizes follow the screen, not
// the window.
#pragma once

#include <QColor>
#include <QWidget>

namespace setup {

// The colour of pixel row y on a screen h rows high.
QColor backdropRowColour(int y, int h);

class BackdropView final : public QWidget {
public:
    BackdropView(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString caption_;
};

class Backdrop final : public QWidget {
public:
    explicit Backdrop(const QString& caption);
};

}  // namespace setup
