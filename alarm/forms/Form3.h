// The compact view bar: a thin borderless strip with the alarm time, the countdown and the
// song, dragged by its background, its labels or its handle, and three glyph buttons: close
// the program, return to the main window, drag. It remembers its place in the settings.
#pragma once

#include <QLabel>
#include <QWidget>

namespace dawnbell {

class Form1;

class Form3 : public QWidget {
public:
    explicit Form3(Form1& main);

    void Form_Load();
    void showCountdown(const QString& countdown);
    void ShowMediaInfo();
    void Label4_Click();  // close the program
    void Label5_Click();  // back to the main window
    // Moves the bar as a mouse move with the left button held over `over` does; x and y are
    // the pointer's place within that control, in pixels.
    void dragBy(int x, int y);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void savePlace();
    void setGlyphPressed(QLabel* glyph, bool pressed);

    Form1& main_;
};

}  // namespace dawnbell
