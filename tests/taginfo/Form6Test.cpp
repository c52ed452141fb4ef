// The "Mp3 Info" window.
#include "alarm/taginfo/Form6.h"

#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using dawnbell::Form6;
using dawnbell::Mp3TagFields;

// Fills up to a fixed width: "The Larks" has 9 characters and gets 21 spaces for a width of 30.
// Longer text would be cut, since resize works both ways.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

class MediaFiles : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    // The tag is the last 128 bytes: 3 + 30 + 30 + 30 + 4 + 30 + 1. The 1000 bytes before it stand
    // in for audio. Needs folder declared above it, because members are initialized in that order.
    const std::string tagged =
        folder.write("Larks - Morning.mp3", std::string(1000, '\xff') + "TAG" + padded("Morning <b>Song</b>", 30) +
                                                padded("The Larks", 30) + padded("Dawn", 30) + "2003" + padded("", 30) +
                                                '\x0c');
    const std::string untagged = folder.write("chime.wav", "RIFF" + std::string(400, '\0'));
    Mp3TagFields mp3Tag;
    bool tagFound = false;
};

TEST_F(MediaFiles, Form6ShowsPathAndPaddedFieldsOnceAndOkClosesIt) {
    Form6* form = Form6::showFor(tagged, mp3Tag, tagFound);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(tagFound);
    EXPECT_EQ(form->windowTitle(), "Mp3 Info");
    EXPECT_EQ(form->Label1->text().toStdString(), tagged);
    EXPECT_EQ(form->Label2->text(), QString::fromStdString(padded("The Larks", 30)));
    EXPECT_EQ(form->Label3->text(), QString::fromStdString(padded("Morning <b>Song</b>", 30)));
    EXPECT_EQ(form->Label3->textFormat(), Qt::PlainText);  // tag text is never markup
    EXPECT_EQ(form->Label4->text(), QString::fromStdString(padded("Dawn", 30)));
    EXPECT_EQ(form->Label7->text(), "File Name");
    EXPECT_EQ(form->Command1->text(), "Ok");
    EXPECT_EQ(Form6::showFor(untagged, mp3Tag, tagFound), form);  // exists once

    // QPointer turns null when its object is destroyed, so the last check proves deletion and not
    // mere hiding.
    QPointer<Form6> watch(form);
    form->Command1->click();
    // No event loop runs here, so a deferred delete has to be delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(MediaFiles, Form6WithoutTagLeavesTheFieldsBlank) {
    Form6* form = Form6::showFor(untagged, mp3Tag, tagFound);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(tagFound);
    EXPECT_EQ(form->Label1->text().toStdString(), untagged);
    EXPECT_EQ(form->Label2->text().trimmed(), "");
    EXPECT_EQ(form->Label3->text().trimmed(), "");
    form->close();
    // Without this the window could outlive the test, and the next showFor would return it instead
    // of a new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MediaFiles, Form6WithoutSongAsksForOne) {
    QString title, text;
    // Queued before the call because the message box blocks inside showFor. The shot fires in the
    // box's own event loop, and the click ends that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(Form6::showFor("", mp3Tag, tagFound), nullptr);
    EXPECT_EQ(title, "Select Mp3 First");
    EXPECT_EQ(text, "There is no Mp3 selected, hit OPEN button");
}

}  // namespace
