/*
 * Shows the path and tag of a media file in a single modeless window. Callers go through showFor,
 * which raises an open window or else builds one, loads it and shows it. Loading also refreshes
 * the caller's tag record through the references passed in, so other users of that record see the
 * result. Closing deletes the window, which lets the next call build a fresh one.
 */
#include "alarm/taginfo/Form6.h"

#include <QMessageBox>
#include <QPointer>

namespace dawnbell {
namespace {

// 15 twips to a pixel at 96 dpi.
constexpr int px(int twips) { return twips / 15; }

// Takes its box in twips: a width of 4455 and a height of 375 give 297 by 25 pixels. Plain text
// makes a path or tag that looks like markup show as it stands.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(px(left), px(top), px(width), px(height));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The one window that may be open.
QPointer<Form6>& openWindow() {
    // The static keeps the pointer between calls. QPointer turns null when the window is
    // destroyed, so showFor does not meet a dangling pointer after a close.
    static QPointer<Form6> window;
    return window;
}

}  // namespace

Form6::Form6(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("Form6");
    setWindowTitle(QStringLiteral("Mp3 Info"));
    setFixedSize(px(4560), px(4320));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    Label7 = makeLabel(this, "Label7", QStringLiteral("File Name"), 0, 0, 1455, 255);
    Label1 = makeLabel(this, "Label1", QString(), 0, 360, 4455, 375);
    Label8 = makeLabel(this, "Label8", QStringLiteral("Artist"), 0, 840, 2295, 255);
    Label2 = makeLabel(this, "Label2", QString(), 0, 1200, 4455, 375);
    Label9 = makeLabel(this, "Label9", QStringLiteral("Title"), 0, 1680, 1335, 255);
    Label3 = makeLabel(this, "Label3", QString(), 0, 2040, 4455, 495);
    Label10 = makeLabel(this, "Label10", QStringLiteral("Album"), 0, 2640, 1815, 255);
    Label4 = makeLabel(this, "Label4", QString(), 0, 3000, 4455, 375);
    Label1->setWordWrap(true);
    Label3->setWordWrap(true);

    Command1 = new QPushButton(QStringLiteral("Ok"), this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(px(120), px(3600), px(1095), px(615));
    connect(Command1, &QPushButton::clicked, this, &Form6::Command1_Click);
}

Form6* Form6::showFor(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound, QWidget* parent) {
    QPointer<Form6>& window = openWindow();
    // This comes before the path check, so an open window is raised even when songPath is empty.
    // It also keeps the file it was opened with: neither the labels nor the tag record are
    // refreshed here.
    if (window) {
        window->raise();
        window->activateWindow();
        return window;
    }
    if (songPath.empty()) {
        QMessageBox::information(parent, QStringLiteral("Select Mp3 First"),
                                 QStringLiteral("There is no Mp3 selected, hit OPEN button"), QMessageBox::Ok);
        return nullptr;
    }
    window = new Form6(parent);
    window->Form_Load(songPath, mp3Tag, tagFound);
    window->show();
    return window;
}

void Form6::Form_Load(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound) {
    tagFound = ReadMp3Tag(songPath, mp3Tag);
    // The path is set before the tag is tested, so it shows for an untagged file too. The other
    // value labels then stay empty, as the constructor made them.
    Label1->setText(QString::fromStdString(songPath));
    if (!tagFound) return;
    Label2->setText(QString::fromStdString(tagFieldText(mp3Tag.Artist)));
    Label3->setText(QString::fromStdString(tagFieldText(mp3Tag.Title)));
    Label4->setText(QString::fromStdString(tagFieldText(mp3Tag.Album)));
}

void Form6::Command1_Click() { close(); }

}  // namespace dawnbell
