// StringUtils: trimming, splitting, joining, list tests and replacing on
// standard strings, and decimal integers parsed from a Common::string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/string.h"

namespace StringUtils {

// A decimal integer: leading white space (isspace), one optional "+" or "-",
// then digits up to the first non-digit. The value written is what was read,
// 0 when no digit follows; a number that does not fit the type is rejected
// and gives 0 instead of wrapping. Returns true only for a clean number: at
// least one digit, in range, and nothing but white space after it.
bool toInt32(int32_t& value, const Common::string& text);
bool toInt64(int64_t& value, const Common::string& text);

// Space, tab, line feed and carriage return only.
bool isBlank(char c);

// Replaces every occurrence of search, left to right, resuming after each
// inserted replacement (an inserted replacement is never searched again). An
// empty search text changes nothing.
void replaceAll(std::string& text, const std::string& search, const std::string& replacement);

bool contains(const std::vector<std::string>& list, const std::string& text);
// Same number of elements, and every element of a occurs in b.
bool sameElements(const std::vector<std::string>& a, const std::vector<std::string>& b);
// a is not empty and every element of b occurs in a.
bool containsAll(const std::vector<std::string>& a, const std::vector<std::string>& b);
std::string join(const std::vector<std::string>& list, const std::string& separator);

std::string trimLeft(const std::string& text);
std::string trimRight(const std::string& text);
std::string trim(const std::string& text);

// Not empty, and decimal digits only (no sign, no blanks).
bool isNumber(const std::string& text);
std::string toUpper(const std::string& text);

// The elements of list that do not occur in leaveOut, in order, duplicates kept.
std::vector<std::string> subtract(const std::vector<std::string>& leaveOut, const std::vector<std::string>& list);

// The pieces between occurrences of delimiter, each trimmed; empty pieces are
// kept, so an empty text gives one empty piece. An empty delimiter gives the
// whole trimmed text as the one piece.
std::vector<std::string> split(const std::string& text, const std::string& delimiter);

}  // namespace StringUtils

namespace Common {

// A decimal number as settings texts are read: leading white space, one
// optional sign, digits up to the first non-digit; 0 when no digit follows.
// The value wraps modulo the type's range (300 read as an unsigned char is
// 44, -1 is 255): callers that must refuse such texts check them first.
template <typename T>
T parseNumber(const Common::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    std::uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (negative)
        value = ~value + 1;
    return static_cast<T>(value);
}

template <typename T>
T toNumber(const Common::string& text)
{
    return parseNumber<T>(text);
}

}  // namespace Common

// Bytes as upper-case hexadecimal text, two digits per byte: world-wide names
// and SAS addresses are shown this way. The separator goes between two bytes
// only; a count of 0 or less gives the empty text.
Common::string formatHexByte(const std::uint8_t* byte);
Common::string formatHexBytes(const std::uint8_t* bytes, int count, const Common::string& separator);
