// POSIX TZ rules ("std offset [dst [offset] [,start[/time],end[/time]]]") as a zone record.
#include "platform/timezone/TimeZone.h"
#include "platform/timezone/Calendar.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace platform {
namespace {

constexpr int kMaxRuleHours = 167;  // the extended range of a change time
// Used when a rule names daylight time but gives no dates: second Sunday of March to first Sunday
// of November.
constexpr const char* kDefaultRules = "M3.2.0,M11.1.0";

// Reads a rule from left to right without copying it, so the text must outlive the reader. A
// failed name() or signedTime() may leave the position partway, so the callers give up on the rule
// instead of trying another reading.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool take(char c) {
        // peek() gives a zero byte at the end, so the end is tested too; otherwise taking a zero
        // byte there would step past the text.
        if (peek() != c || atEnd()) return false;
        ++pos_;
        return true;
    }

    std::optional<int> number(int maxDigits) {
        int value = 0, digits = 0;
        // Stops at maxDigits and leaves further digits unread: two digits of "123" give 12, and
        // the 3 is left for the next read to refuse. The small limits also keep the value from
        // overflowing.
        while (digits < maxDigits && !atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        return value;
    }

    // A zone name: three or more letters, or anything of [A-Za-z0-9+-] between "<" and ">".
    std::optional<std::string> name() {
        const std::size_t start = pos_;
        if (take('<')) {
            while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '+' || peek() == '-'))
                ++pos_;
            const std::size_t end = pos_;
            // The length leaves out the opening bracket: in "<+03>" the end is 4 and the start 0,
            // so the name has 3 characters and passes.
            if (!take('>') || end - start - 1 < 3) return std::nullopt;
            return std::string(text_.substr(start + 1, end - start - 1));
        }
        while (!atEnd() && std::isalpha(static_cast<unsigned char>(peek()))) ++pos_;
        if (pos_ - start < 3) return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    // [+|-]hh[:mm[:ss]] in seconds, hours at most maxHours.
    std::optional<int> signedTime(int maxHours) {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto hours = number(3);
        if (!hours || *hours > maxHours) return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(2);
            if (!minutes || *minutes > 59) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(2);
                if (!secs || *secs > 59) return std::nullopt;
                seconds += *secs;
            }
        }
        // The sign covers minutes and seconds as well: "-3:30" is -(10800 + 1800) = -12600.
        return sign * seconds;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A day of the year (0-based) as a fixed date in `year`.
void setFixedDate(int year, int dayOfYear, bool countLeapDay, SystemTime& date) {
    int month = 1;
    for (;;) {
        // Without the leap day, the month lengths of 2001, a common year, are used. Day 59 then
        // comes to March 1 in any year; with it counted, day 59 of 2024 is February 29.
        const int length = countLeapDay ? daysInMonth(year, month) : daysInMonth(2001, month);
        if (dayOfYear < length || month == 12) break;
        dayOfYear -= length;
        ++month;
    }
    // Day 365 of a common year runs past December to 32 and is held at 31.
    const int day = std::min(dayOfYear + 1, daysInMonth(year, month));
    date.wYear = static_cast<std::uint16_t>(year);
    date.wMonth = static_cast<std::uint16_t>(month);
    date.wDay = static_cast<std::uint16_t>(day);
    date.wDayOfWeek = static_cast<std::uint16_t>(weekday(year, month, day));
}

bool readChangeDate(Reader& in, int year, SystemTime& date) {
    date = SystemTime{};
    if (in.take('M')) {
        const auto month = in.number(2);
        if (!month || *month < 1 || *month > 12 || !in.take('.')) return false;
        const auto week = in.number(1);
        if (!week || *week < 1 || *week > 5 || !in.take('.')) return false;
        const auto day = in.number(1);
        if (!day || *day > 6) return false;
        // This form leaves wYear at 0 and puts the week, 1 to 5, in wDay; a fixed date has the
        // year and the day of the month there. Readers of the record must tell the two apart by
        // wYear.
        date.wMonth = static_cast<std::uint16_t>(*month);
        date.wDay = static_cast<std::uint16_t>(*week);
        date.wDayOfWeek = static_cast<std::uint16_t>(*day);
    } else if (in.take('J')) {
        const auto day = in.number(3);
        if (!day || *day < 1 || *day > 365) return false;
        // The J form counts from 1 and setFixedDate() from 0, so J60 is passed as 59.
        setFixedDate(year, *day - 1, false, date);
    } else {
        const auto day = in.number(3);
        if (!day || *day > 365) return false;
        setFixedDate(year, *day, true, date);
    }

    // Two o'clock is the POSIX default when no time follows the date.
    int seconds = 2 * 3600;
    if (in.take('/')) {
        const auto time = in.signedTime(kMaxRuleHours);
        if (!time) return false;
        seconds = *time;
    }
    // The record holds a clock time; changes outside the day are kept at its edges.
    seconds = std::clamp(seconds, 0, 24 * 3600 - 1);
    // After the clamp, a time of 26 hours is 86399 seconds and gives 23:59:59, while -1 hour is 0
    // and gives 00:00:00.
    date.wHour = static_cast<std::uint16_t>(seconds / 3600);
    date.wMinute = static_cast<std::uint16_t>(seconds / 60 % 60);
    date.wSecond = static_cast<std::uint16_t>(seconds % 60);
    return true;
}

bool readRules(Reader& in, int year, TimeZoneInformation& zone) {
    // The first date starts daylight time and the second ends it, so the second goes to
    // StandardDate. Text left over refuses the rule.
    return readChangeDate(in, year, zone.DaylightDate) && in.take(',') && readChangeDate(in, year, zone.StandardDate) &&
           in.atEnd();
}

}  // namespace

// Works on a local record and moves it to zone only at the end, so a refused rule leaves the
// caller's zone as it was.
bool timeZoneFromPosixRule(std::string_view rule, int year, TimeZoneInformation& zone) {
    Reader in(rule);
    TimeZoneInformation result;
    const auto standardName = in.name();
    const auto standardOffset = in.signedTime(24);
    if (!standardName || !standardOffset) return false;
    result.StandardName = *standardName;
    // POSIX offsets are positive west of Greenwich, and so is Bias: "EST5" gives 18000 / 60 = 300.
    // Odd seconds are dropped.
    result.Bias = *standardOffset / 60;

    if (!in.atEnd()) {
        const auto daylightName = in.name();
        if (!daylightName) return false;
        result.DaylightName = *daylightName;
        // With no offset of its own, daylight time is one hour ahead: "EST5EDT" gives 14400
        // against 18000, so DaylightBias is -60.
        int daylightOffset = *standardOffset - 3600;
        if (!in.atEnd() && in.peek() != ',') {
            const auto offset = in.signedTime(24);
            if (!offset) return false;
            daylightOffset = *offset;
        }
        result.DaylightBias = (daylightOffset - *standardOffset) / 60;
        if (in.take(',')) {
            if (!readRules(in, year, result)) return false;
        } else {
            Reader defaults(kDefaultRules);
            // Anything but a comma after the daylight part is refused here, before the default
            // dates are read.
            if (!in.atEnd() || !readRules(defaults, year, result)) return false;
        }
    }
    zone = std::move(result);
    return true;
}

}  // namespace platform
