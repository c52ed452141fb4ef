// Showing the media file's details (ShowMediaInfo) on the main window or the compact bar.
//
// Both read the tag of songPath into the program-wide tag record and do nothing when
// songPath is empty.
#pragma once

#include "alarm/taginfo/Mp3Tag.h"

#include <string>

class QLabel;

namespace dawnbell {

// Main window: with a tag artist -> label2, title -> label5; songPath -> label6 always
// (without a tag label2 and label5 keep what they showed).
void ShowMediaInfoOnMainWindow(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound,
                               QLabel* label2, QLabel* label5, QLabel* label6);

// Compact bar: with a tag "Song:  " + artist -> label3 and title -> label7; without one
// "Media: " + songPath -> label3 (label7 unchanged).
void ShowMediaInfoOnCompactBar(const std::string& songPath, Mp3TagFields& mp3Tag, bool& tagFound,
                               QLabel* label3, QLabel* label7);

} // namespace dawnbell
