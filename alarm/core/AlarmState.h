// The alarm clock's program-wide state: one instance lives for the whole run and every
// window of the program reads and writes it directly. Booleans start false, numbers 0 and
// texts empty; start-up fills in the stored settings.
#pragma once

#include <cstdint>
#include <string>

#include "alarm/core/AlarmSchedule.h"

namespace dawnbell {

struct AlarmState {
    int16_t AlarmHour = 0;     // 0..23
    int16_t AlarmMinute = 0;   // 0..59
    std::string SongPath;      // media file to play; empty when none
    int16_t Volume = 0;        // 0..10 on the program's scale
    int16_t FadeSpeed = 0;     // 0..100
    int16_t SnoozeLength = 0;  // minutes, at most kMaxSnoozeLength
    bool FailSafe = false;     // test the alarm and the clock before arming
    bool AlarmArmed = false;
    bool AlarmRinging = false;
    bool Snoozing = false;
    bool ToDoSet = false;
    std::string ToDoText;
    bool MainViewShown = false;  // the main window, not the compact bar, is the current view
    int16_t RingMinutes = 0;     // 0: one play of the media; else repeat it for at most this long
    WeekdaySet RepeatDays = 0;   // none ticked: the alarm rings once
};

}  // namespace dawnbell
