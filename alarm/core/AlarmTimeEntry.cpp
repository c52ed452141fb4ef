/*
 * Converts between a stored 24-hour time and the dialog's 12-hour boxes; the box texts are cut by
 * position out of clockTextWithSeconds, so they depend on its fixed layout.
 */
#include "alarm/core/AlarmTimeEntry.h"

#include "alarm/core/SettingText.h"

namespace dawnbell {

AlarmEntry entryForStoredTime(int hour, int minute) {
    // The second remainder lifts negative totals: hour -1 gives -60, then 1380, which is 23:00.
    int total = ((hour * 60 + minute) % 1440 + 1440) % 1440;
    std::string t = clockTextWithSeconds(total / 60, total % 60, 0);  // "07:05:00 PM"
    return {t.substr(0, 2), t.substr(3, 2), t.find('P') != std::string::npos};
}

std::optional<HoursMinutes> parseAlarmEntry(std::string_view hourText, std::string_view minuteText, bool pm) {
    auto hour = strictInteger(hourText);
    auto minute = strictInteger(minuteText);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    int h = *hour;
    // 12 % 12 is 0, so 12 AM gives 0 and 12 PM gives 12.
    if (h >= 1 && h <= 12)
        h = (h % 12) + (pm ? 12 : 0);
    else if (h == 0 && pm)
        h = 12;
    return HoursMinutes{h, *minute};
}

}  // namespace dawnbell
