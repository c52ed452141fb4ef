// Setting the clock from the time service: the "Set Time To Atomic Clock" button of the
// settings window and the clock check at the end of the FailSafe test.
//
// The caller window (Form4 or Form2) is hidden while Form7 shows, the fetch runs on a worker
// thread while Form7 keeps animating, then the user is asked (the fetched date and time, and
// how far they are from the machine's clock), and on Yes the time is fetched again and the
// clock set. A date more than a day away is set only after a second, explicit Yes. The caller is shown and focused again at the end, Form7 deleted.
#pragma once

#include "alarm/timesync/TimeService.h"
#include "platform/clock/SystemClock.h"
#include "platform/net/FetchUrl.h"

#include <string>

class QWidget;

namespace dawnbell {

enum class ClockCheckFrom {
    SettingsWindow,  // Form4's "Set Time To Atomic Clock": failures are shown
    FailSafe         // RunFailSafe's clock check: failures pass silently
};

enum class ClockCheckResult {
    NoTimeService,      // the setting is empty (SettingsWindow: the user is told so) or invalid
    FetchFailed,        // no time from the service (SettingsWindow: the connection error)
    Declined,           // the user answered No (or the date was far off and not confirmed)
    SecondFetchFailed,  // Yes, but the second fetch failed: clock unchanged, nothing shown
    ClockSet,
    ClockRefused  // the system refused the change; the user is told why
};

struct ClockCheckOptions {
    platform::FetchLimits limits{};
    platform::SystemClock* clock = nullptr;  // nullptr: the real system clock
};

// atomicTime and atomicTimeText are the program-wide AtomicTime and AtomicTimeText.
// RunFailSafe goes on whatever this returns.
ClockCheckResult RunClockCheck(QWidget* caller, ClockCheckFrom from, const std::string& timeService, int& atomicTime,
                               std::string& atomicTimeText, const ClockCheckOptions& options = {});

}  // namespace dawnbell
