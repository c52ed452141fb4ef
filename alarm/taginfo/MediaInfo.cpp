/*
 * Reads a file's tag into the caller's record and shows it in labels the caller owns. The two
 * functions differ in their labels and in what they show without a tag.
 */
#include "alarm/taginfo/MediaInfo.h"

#include <QLabel>

namespace dawnbell {
namespace {

// Tag and path text comes from the file: never let a label read it as rich text.
void showPlain(QLabel* label, const std::string& text)
{
    // A null label is skipped, so a caller may leave out one it does not have.
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
}

} // namespace

void ShowMediaInfoOnMainWindow(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound,
                               QLabel* label2, QLabel* label5, QLabel* label6)
{
    // Returning before the read leaves mp3Tag and tagFound as the previous file set them.
    if (songPath.empty())
        return;
    tagFound = ReadMp3Tag(songPath, mp3Tag);
    if (tagFound) {
        showPlain(label2, tagFieldText(mp3Tag.Artist));
        showPlain(label5, tagFieldText(mp3Tag.Title));
    }
    showPlain(label6, songPath);
}

void ShowMediaInfoOnCompactBar(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound,
                               QLabel* label3, QLabel* label7)
{
    if (songPath.empty())
        return;
    tagFound = ReadMp3Tag(songPath, mp3Tag);
    if (tagFound) {
        // The field keeps its padding, so a plain ASCII artist always gives 7 + 30 = 37
        // characters.
        showPlain(label3, "Song:  " + tagFieldText(mp3Tag.Artist));
        showPlain(label7, tagFieldText(mp3Tag.Title));
    } else {
        showPlain(label3, "Media: " + songPath);
    }
}

} // namespace dawnbell
