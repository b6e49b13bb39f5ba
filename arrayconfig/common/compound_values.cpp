#include "common/compound_values.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

const char COMPOUND_ATTRIBUTE_VALUE_DELIMITER[] = "*-*";

namespace Common {

namespace {

const size_t kNotFound = static_cast<size_t>(-1);

bool endsWith(const Common::string& text, const Common::string& suffix)
{
    if (suffix.length() > text.length())
        return false;
    return std::memcmp(text.c_str() + text.length() - suffix.length(), suffix.c_str(), suffix.length()) == 0;
}

// The value a hexadecimal character stands for, by the formula of the controller data:
// letters count from A = 10, everything else from the digit 0. Not validated.
int hexCharacterValue(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u))
        return std::toupper(u) - 55;
    return u - '0';
}

uint32_t greatestCommonDivisor(uint64_t a, uint64_t b)
{
    while (b != 0) {
        const uint64_t r = a % b;
        a = b;
        b = r;
    }
    return static_cast<uint32_t>(a);
}

// One "%d" of sscanf: optional white space, an optional sign, at least one digit. The
// value is held only far enough to know it is out of 0..255, so no input overflows.
bool readOctet(const Common::string& text, size_t& at, unsigned& octet)
{
    const size_t length = text.length();
    while (at < length && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= length || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    const unsigned kLargestOctet = 255;
    unsigned value = 0;
    bool outOfRange = false;
    while (at < length && std::isdigit(static_cast<unsigned char>(text[at]))) {
        if (!outOfRange) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            outOfRange = value > kLargestOctet;
        }
        ++at;
    }
    if (outOfRange || (negative && value != 0))
        return false;
    octet = value;
    return true;
}

}  // namespace

// ------------------------------------------------------ CompoundAttributeValue

CompoundAttributeValue::CompoundAttributeValue(bool allowDuplicates) : m_allowDuplicates(allowDuplicates ? 1 : 0) {}

CompoundAttributeValue::CompoundAttributeValue(const Common::string& text, bool allowDuplicates)
    : m_allowDuplicates(allowDuplicates ? 1 : 0)
{
    parse(text);
}

void CompoundAttributeValue::parse(const Common::string& text)
{
    if (text.empty())
        return;
    const Common::string delimiter(COMPOUND_ATTRIBUTE_VALUE_DELIMITER);
    const bool endedWithDelimiter = endsWith(text, delimiter);
    // A closing delimiter lets every part, the last included, end at a delimiter.
    const Common::string work = endedWithDelimiter ? text : text + delimiter;
    size_t start = 0;
    for (;;) {
        const size_t found = work.find(delimiter, start);
        if (found == kNotFound)
            break;
        add(Common::string(work.c_str() + start, found - start));
        start = found + delimiter.length();
    }
    if (endedWithDelimiter)
        add(Common::string());
}

void CompoundAttributeValue::add(const Common::string& part)
{
    if (m_allowDuplicates == 0 && contains(part))
        return;
    m_parts.push_back(part);
}

void CompoundAttributeValue::addAll(const CompoundAttributeValue& other)
{
    for (auto it = other.m_parts.begin(); it != other.m_parts.end(); ++it)
        add(*it);
}

void CompoundAttributeValue::addAll(const Common::string& text)
{
    addAll(CompoundAttributeValue(text, true));
}

void CompoundAttributeValue::removeAll(const CompoundAttributeValue& other)
{
    for (auto gone = other.m_parts.begin(); gone != other.m_parts.end(); ++gone) {
        auto it = m_parts.begin();
        while (it != m_parts.end()) {
            if (*it == *gone)
                it = m_parts.erase(it);
            else
                ++it;
        }
    }
}

void CompoundAttributeValue::removeAll(const Common::string& text)
{
    removeAll(CompoundAttributeValue(text, false));
}

bool CompoundAttributeValue::contains(const Common::string& part) const
{
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (*it == part)
            return true;
    }
    return false;
}

bool CompoundAttributeValue::equals(const CompoundAttributeValue& other) const
{
    if (size() != other.size())
        return false;
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (!other.contains(*it))
            return false;
    }
    return true;
}

size_t CompoundAttributeValue::size() const
{
    return m_parts.size();
}

CompoundAttributeValue::iterator CompoundAttributeValue::begin()
{
    return m_parts.begin();
}

CompoundAttributeValue::iterator CompoundAttributeValue::end()
{
    return m_parts.end();
}

void CompoundAttributeValue::clear()
{
    m_parts.clear();
}

Common::string CompoundAttributeValue::toString(const Common::string& delimiter) const
{
    const Common::string separator = delimiter.empty() ? Common::string(COMPOUND_ATTRIBUTE_VALUE_DELIMITER) : delimiter;
    Common::string text;
    bool first = true;
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (!first)
            text += separator;
        text += *it;
        first = false;
    }
    return text;
}

// ------------------------------------------------------------ text conversions

unsigned char hexPairToByte(const Common::string& pair)
{
    const int value = hexCharacterValue(pair[0]) * 16 + hexCharacterValue(pair[1]);
    return static_cast<unsigned char>(value & 0xFF);
}

Common::string hexStringToBytes(const Common::string& hex)
{
    const size_t length = hex.length();
    Common::string bytes;
    size_t at = 0;
    for (; at + 1 < length; at += 2)
        bytes += Common::string(static_cast<char>(hexPairToByte(Common::string(hex.c_str() + at, 2))));
    if (at < length) {
        const char lone[2] = {'0', hex[at]};
        bytes += Common::string(static_cast<char>(hexPairToByte(Common::string(lone, 2))));
    }
    return bytes;
}

Common::string revisionBytesToText(const unsigned char revision[8])
{
    const size_t kRevisionLength = 8;
    char kept[kRevisionLength];
    size_t count = 0;
    for (size_t i = 0; i < kRevisionLength; ++i) {
        const unsigned char c = revision[i];
        if ((c >= '0' && c <= '9') || c == '.')
            kept[count++] = static_cast<char>(c);
    }
    return Common::string(kept, count);
}

unsigned char roundToNearestFive(unsigned char value)
{
    const int remainder = value % 5;
    int rounded = value;
    if (remainder == 1 || remainder == 2)
        rounded -= remainder;
    else if (remainder == 3 || remainder == 4)
        rounded += 5 - remainder;
    // 253 and 254 round up to 255, itself a multiple of five, so the byte never overflows.
    return static_cast<unsigned char>(rounded);
}

uint32_t leastCommonMultiple(uint32_t a, uint32_t b)
{
    // Computed from the greatest common divisor in 64 bits: the stepping search this
    // replaces never ended when the multiple passed 32 bits.
    const uint64_t x = a == 0 ? 1 : a;
    const uint64_t y = b == 0 ? 1 : b;
    const uint64_t multiple = x / greatestCommonDivisor(x, y) * y;
    if (multiple > std::numeric_limits<uint32_t>::max())
        return 0;
    return static_cast<uint32_t>(multiple);
}

bool parseIPv4(unsigned char address[4], const Common::string& text)
{
    const int kOctets = 4;
    size_t at = 0;
    for (int i = 0; i < kOctets; ++i) {
        if (i > 0) {
            if (at >= text.length() || text[at] != '.')
                return false;
            ++at;
        }
        unsigned octet = 0;
        if (!readOctet(text, at, octet))
            return false;
        address[i] = static_cast<unsigned char>(octet);
    }
    return true;
}

Common::string formatIPv4(const unsigned char address[4])
{
    char text[16];  // "255.255.255.255" and its terminator
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return Common::string(text);
}

Common::string formatIPv4Value(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
                                    static_cast<unsigned char>((value >> 16) & 0xFF), static_cast<unsigned char>(value >> 24)};
    return formatIPv4(bytes);
}

Common::string formatMACAddress(const unsigned char address[6])
{
    const size_t kAddressBytes = 6;
    char text[kAddressBytes * 3 + 1];
    for (size_t i = 0; i < kAddressBytes; ++i)
        std::snprintf(text + 3 * i, 4, "%02X:", address[i]);
    // Drop the colon after the last byte.
    return Common::string(text, kAddressBytes * 3 - 1);
}

int parseHex32(const Common::string& text, uint32_t& value)
{
    const size_t kMaxDigits = 8;
    const size_t length = text.length();
    if (length == 0)
        return HEX32_EMPTY;
    if (length > kMaxDigits)
        return HEX32_TOO_LONG;
    value = 0;
    uint32_t weight = 1;
    for (size_t i = length; i-- > 0;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return HEX32_NOT_HEX;
        value += digit * weight;
        weight <<= 4;  // wraps to 0 only after the eighth digit, the last there can be
    }
    return HEX32_OK;
}

size_t findTextIndex(const char* const* first, const char* const* last, const char* text)
{
    for (const char* const* entry = first; entry != last; ++entry) {
        if (std::strcmp(*entry, text) == 0)
            return static_cast<size_t>(entry - first);
    }
    return static_cast<size_t>(last - first);
}

Common::string zeroColonTriple()
{
    return Common::string("0:0:0");
}

}  // namespace Common
