// Typed values as text, independent of the C locale: integers in plain
// decimal, real numbers in the shortest form that reads back exactly (at most
// 15 significant digits, "." as separator), Booleans as "True"/"False".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace val {

std::string IntToStr(long long v);
// Decimal integer with optional sign and surrounding blanks; nothing else.
std::optional<long long> ParseInt(std::string_view s);

std::string FloatToStr(double v);
// FloatToStr(v) appended to out, without a string of its own.
void AppendFloatStr(std::string& out, double v);
// FloatToStr(v) put at o, which has room for kFloatStrMost bytes; the end of it.
inline constexpr std::size_t kFloatStrMost = 32;
char* PutFloatStr(char* o, double v);
// Accepts "." or "," as the decimal separator and an exponent.
std::optional<double> ParseFloat(std::string_view s);

std::string BoolToStr(bool v);
// "True"/"False" in any case, or an integer (not 0 = true).
std::optional<bool> ParseBool(std::string_view s);

// Rounds to the nearest integer, ties to the even one.
long long RoundHalfEven(double v);

}  // namespace val
