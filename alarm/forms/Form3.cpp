/*
 * Shows a narrow bar with the alarm time, the countdown and the song, used in place of the main
 * window. The constructor only builds the labels and a default position; Form_Load must follow to
 * fill in the texts and the saved place. Mouse events on the labels pass through eventFilter,
 * which drags the bar or treats two of the symbols as buttons. Both buttons save the bar's place
 * before they hand control back to the main window.
 */
#include "alarm/forms/Form3.h"

#include <QFontDatabase>
#include <QFrame>
#include <QMouseEvent>

#include "alarm/core/Countdown.h"
#include "alarm/core/SettingText.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {
namespace {

const QColor kRed(255, 0, 0);

QLabel* barLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, int l, int t, int w,
                 int h) {
    auto* label = placed<QLabel>(parent, name, {l, t, w, h}, text);
    label->setFont(font);
    // The palette is copied and changed in one role, so the label's other colours stay as
    // inherited.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kRed);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QFont sized(const QString& family, double points, bool bold = false) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The glyph in its symbol font where that font exists, else a character of the same
// meaning that ordinary fonts carry.
struct Glyph {
    // Text and font travel together because a character stands for the symbol only in its own
    // font: "D" in an ordinary face is just the letter.
    QString text;
    QFont font;
};

// Without Webdings, for example, the caller gets the return arrow at 12 points in the default
// face, since an empty family name leaves the choice to Qt; with it, "6" in Webdings.
Glyph glyph(const QString& family, double points, bool bold, const QString& original, const QString& equivalent) {
    if (QFontDatabase::families().contains(family)) return {original, sized(family, points, bold)};
    return {equivalent, sized(QString(), points, bold)};
}

}  // namespace

// With no parent the bar is a window of its own and can stay up while the main window is hidden.
// It has no title bar, so moving it is left to the mouse code below.
Form3::Form3(Form1& main) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool), main_(main) {
    setObjectName("Form3");
    setWindowTitle("Form3");
    setFixedSize(px(6525), px(375));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The ground comes from a text role of the desktop's palette, while the labels keep their
    // fixed red.
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipText));
    setPalette(palette);
    move(px(6000), 0);

    // The designed small serif face is rarely there, and its stand-ins are hard to read at this
    // size: the bar's text takes the desktop's own face at the same size.
    QFont serif = font();
    serif.setPixelSize(9);
    Label1 = barLabel(this, "Label1", "Alarm Time:", serif, 120, 0, 975, 375);
    Label2 = barLabel(this, "Label2", "Count Down:    ", serif, 1200, 0, 1095, 375);
    Label3 = barLabel(this, "Label3", "Song: ", serif, 2520, 0, 3135, 200);
    Label7 = barLabel(this, "Label7", "", serif, 2880, 150, 2655, 150);
    Glyph handle = glyph("Symbol", 11.25, true, "D", QString::fromUtf8("\u2237"));                     // a grip of dots
    Glyph back = glyph("Webdings", 12, false, "6", QString::fromUtf8("\u21b5"));                       // a return arrow
    Glyph close = glyph("Wingdings", 14.25, false, QString(QChar(214)), QString::fromUtf8("\u2716"));  // a cross
    Label6 = barLabel(this, "Label6", handle.text, handle.font, 5720, 0, 135, 255);
    Label5 = barLabel(this, "Label5", back.text, back.font, 5880, 0, 255, 375);
    Label4 = barLabel(this, "Label4", close.text, close.font, 6120, 0, 375, 375);
    Label4->setToolTip("Exit");
    Label5->setToolTip("Back to the main window");

    // One line at each end: the right one starts at 6510 and is 15 wide, which ends it at the
    // bar's 6525.
    for (int l : {0, 6510}) {
        auto* rule = new QFrame(this);
        rule->setFrameShape(QFrame::VLine);
        rule->setStyleSheet("color: grey");
        placeTwips(rule, l, 0, 15, 375);
    }
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5, Label6, Label7}) label->installEventFilter(this);
}

void Form3::Form_Load() {
    const AlarmState& s = main_.state();
    Label1->setText("Alarm Time:  " + QString::fromStdString(clockText(s.AlarmHour, s.AlarmMinute)));
    ShowMediaInfo();
    SettingsStore& store = main_.services().store;
    std::string top = store.ReadSetting(SettingKey::View2Top);
    std::string left = store.ReadSetting(SettingKey::View2Left);
    // Each coordinate is applied alone, so one that was never saved keeps the constructor's value.
    if (!top.empty()) move(x(), px(lenientDecimal(top)));
    if (!left.empty()) move(px(lenientDecimal(left)), y());
}

void Form3::showCountdown(const QString& countdown) { Label2->setText("Count Down:   " + countdown); }

void Form3::ShowMediaInfo() {
    const std::string& path = main_.state().SongPath;
    // With no media chosen the labels stay as they are.
    if (path.empty()) return;
    const auto& readTag = main_.services().readTag;
    // An unset reader and a file without a readable tag end alike, with the path shown instead.
    if (std::optional<MediaTag> tag = readTag ? readTag(path) : std::nullopt) {
        Label3->setText("Song:  " + QString::fromStdString(tag->artist));
        Label7->setText(QString::fromStdString(tag->title));
    } else {
        Label3->setText("Media: " + QString::fromStdString(path));
    }
    // What the bar cannot hold whole is shown whole in the tip.
    for (QLabel* label : {Label3, Label7})
        label->setToolTip(label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width()
                              ? label->text()
                              : QString());
}

void Form3::dragBy(int dx, int dy) { move(x() + dx, y() + dy); }

// Handles drags on the bar's own surface, where the position counts from the bar's corner.
void Form3::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) dragBy(event->position().toPoint().x(), event->position().toPoint().y());
}

bool Form3::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label) return false;
    // The cast is made before the type is known, so mouse may be read only in the three mouse
    // cases.
    auto* mouse = static_cast<QMouseEvent*>(event);
    bool glyph = label == Label4 || label == Label5 || label == Label6;
    // Label6 is in both groups: it lights up when pressed and also drags. Label4 and Label5 only
    // click, and Label7 is in neither, so its events pass on.
    bool draggable = label == Label1 || label == Label2 || label == Label3 || label == Label6;
    switch (event->type()) {
    case QEvent::MouseMove:
        // The position counts from the label's corner and no press point is kept, so the bar moves
        // until that corner is under the pointer. A pointer at (10, 4) shifts the bar by 10 and 4,
        // then reads (0, 0) and the bar rests.
        if (draggable && (mouse->buttons() & Qt::LeftButton))
            dragBy(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        return draggable;
    case QEvent::MouseButtonPress:
        if (glyph && mouse->button() == Qt::LeftButton) setGlyphPressed(label, true);
        return glyph || draggable;
    case QEvent::MouseButtonRelease:
        if (!glyph) return draggable;
        // The colour goes back before the click is acted on, because Label5_Click unloads the bar;
        // after it only the return may follow.
        setGlyphPressed(label, false);
        // A press can be called off by sliding away from the symbol before letting go.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (label == Label4)
                Label4_Click();
            else if (label == Label5)
                Label5_Click();
        }
        return true;
    default: return false;
    }
}

void Form3::setGlyphPressed(QLabel* glyph, bool pressed) {
    QPalette palette = glyph->palette();
    palette.setColor(QPalette::WindowText, pressed ? palette.color(QPalette::Light) : kRed);
    glyph->setPalette(palette);
}

// Stores twips, the unit Form_Load expects: at 15 twips to the pixel, a y of 20 is saved as 300.
void Form3::savePlace() {
    SettingsStore& store = main_.services().store;
    store.WriteSetting(SettingKey::View2Top, std::to_string(y() * kTwipsPerPixel));
    store.WriteSetting(SettingKey::View2Left, std::to_string(x() * kTwipsPerPixel));
}

void Form3::Label5_Click() {
    main_.show();
    // SoundAlarm reads this flag to decide whether it must swap the bar for the main window.
    main_.state().MainViewShown = true;
    savePlace();
    // Comes last, since savePlace needs the bar's position and main_ is a member of the bar.
    main_.unloadForm3();
}

void Form3::Label4_Click() {
    // Saved before the exit begins, so the place is kept whatever that call closes.
    savePlace();
    main_.endLikeConfirmedExit();
}

}  // namespace dawnbell
