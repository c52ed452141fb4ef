// Readings of the stored text values. The lenient reading takes the leading digits and
// counts anything else as 0; the strict readings accept only a whole value and say so
// when the text is not one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dawnbell {

// Leading blanks, an optional sign and the digits after them; 0 when there are none.
// Saturates at the 16-bit range.
int16_t lenientNumber(std::string_view text);

// Like lenientNumber, with a decimal fraction: "1234.5" gives 1234.5.
double lenientDecimal(std::string_view text);

// A number written whole ("7", " -3 ", "7.5" rounds half to even): nullopt for other text
// or a value outside the 16-bit range.
std::optional<int16_t> strictInteger(std::string_view text);

// The same reading without a range: any number written whole, rounded half to even (values
// past 10^12 read as 10^12); nullopt for text that is not a number.
std::optional<double> strictNumber(std::string_view text);

// A text of several lines as one profile value: "\" becomes "\\", a line break "\n" (a
// carriage return "\r"), and back. Unknown escapes read as the character after the "\".
std::string joinLines(std::string_view text);
std::string splitLines(std::string_view stored);

// "True" or "False" in any case, or a number (non-zero is true); nullopt otherwise.
std::optional<bool> strictBoolean(std::string_view text);

}  // namespace dawnbell
