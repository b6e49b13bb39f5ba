#include "common/string_utils.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace StringUtils {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses into a signed type of the given limits. Accumulates the magnitude
// unsigned with an overflow check, so no input wraps and the negative limit
// ("-2147483648") is reachable.
template <typename Signed>
bool parseSigned(Signed& value, const Common::string& text)
{
    using Magnitude = std::make_unsigned_t<Signed>;
    const Magnitude positiveLimit = static_cast<Magnitude>(std::numeric_limits<Signed>::max());
    const Magnitude negativeLimit = positiveLimit + 1;

    value = 0;
    const char* p = text.c_str();
    const char* end = p + text.length();
    while (p < end && isSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const Magnitude limit = negative ? negativeLimit : positiveLimit;
    Magnitude magnitude = 0;
    bool digits = false;
    for (; p < end && isDigit(*p); ++p) {
        Magnitude digit = static_cast<Magnitude>(*p - '0');
        if (magnitude > (limit - digit) / 10)
            return false;  // out of range: rejected, value stays 0
        magnitude = magnitude * 10 + digit;
        digits = true;
    }
    if (negative)
        value = magnitude == negativeLimit ? std::numeric_limits<Signed>::min()
                                           : static_cast<Signed>(-static_cast<Signed>(magnitude));
    else
        value = static_cast<Signed>(magnitude);
    while (p < end && isSpace(*p))
        ++p;
    return digits && p == end;
}

}  // namespace

bool toInt32(int32_t& value, const Common::string& text) { return parseSigned(value, text); }

bool toInt64(int64_t& value, const Common::string& text) { return parseSigned(value, text); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void replaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text would match everywhere and never advance.
    if (search.empty())
        return;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size()))
        text.replace(at, search.size(), replacement);
}

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool sameElements(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&b](const std::string& element) { return contains(b, element); });
}

bool containsAll(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.empty())
        return false;
    return std::all_of(b.begin(), b.end(), [&a](const std::string& element) { return contains(a, element); });
}

std::string join(const std::vector<std::string>& list, const std::string& separator)
{
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += list[i];
    }
    return joined;
}

std::string trimLeft(const std::string& text)
{
    auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    return std::string(first, text.end());
}

std::string trimRight(const std::string& text)
{
    auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank);
    return std::string(text.begin(), last.base());
}

std::string trim(const std::string& text) { return trimRight(trimLeft(text)); }

bool isNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

std::string toUpper(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::vector<std::string> subtract(const std::vector<std::string>& leaveOut, const std::vector<std::string>& list)
{
    std::vector<std::string> kept;
    for (const std::string& element : list)
        if (!contains(leaveOut, element))
            kept.push_back(element);
    return kept;
}

std::vector<std::string> split(const std::string& text, const std::string& delimiter)
{
    if (delimiter.empty())
        return {trim(text)};
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, start)) {
        pieces.push_back(trim(text.substr(start, at - start)));
        start = at + delimiter.size();
    }
    pieces.push_back(trim(text.substr(start)));
    return pieces;
}

}  // namespace StringUtils

Common::string formatHexByte(const std::uint8_t* byte)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    const char text[3] = {DIGITS[*byte >> 4], DIGITS[*byte & 0x0F], '\0'};
    return Common::string(text);
}

Common::string formatHexBytes(const std::uint8_t* bytes, int count, const Common::string& separator)
{
    Common::string text;
    for (int i = 0; i < count; ++i) {
        if (i != 0)
            text += separator;
        text += formatHexByte(bytes + i);
    }
    return text;
}
