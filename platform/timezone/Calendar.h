// Gregorian calendar arithmetic shared by the zone rules and their users.
#pragma once

namespace platform {

bool isLeapYear(int year);
int daysInMonth(int year, int month);       // month 1..12
int weekday(int year, int month, int day);  // 0 = Sunday

}  // namespace platform
