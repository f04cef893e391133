// Counts as Russian writes them: the form of the noun after a number.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Which form of a noun Russian puts after a count: 1, 21 "маршрут"; 2..4,
// 22 "маршрута"; 0, 5..20, 25 "маршрутов".
enum class TCountForm { One, Few, Many };
TCountForm CountFormOf(long long n);

// A size in bytes with its noun: "1 байт", "2 байта", "5 байт" (code page
// 1251, through the catalogue).
std::string BytesText(long long n);

// At most shown of the items, joined by sep, then "и ещё N" for the rest: a
// message that names many files or places stays short enough to read.
std::string ShownItems(const std::vector<std::string>& items, std::size_t shown, const char* sep);
