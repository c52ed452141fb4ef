#include "alarm/forms/Prompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace dawnbell {
namespace {

// Room a window manager takes from a title bar for its icon and buttons.
constexpr int kTitleBarExtrasPx = 120;

// A box sizes itself to its text alone, so a short text under a long title gets a title bar
// too narrow for it ("Daw... age"). A spacer under the buttons keeps the box as wide as its
// title needs.
void widenForTitle(QMessageBox& box, const QString& title) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    int width = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarExtrasPx;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

Answer QtPrompter::ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    widenForTitle(box, title);
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

}  // namespace dawnbell
