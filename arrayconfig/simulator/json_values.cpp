#include "json_values.h"

#include <cctype>

namespace StandIn {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint64_t parseNumberText(const std::string& text, const std::string& what) {
    std::size_t position = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        position = 2;
    }
    if (position == text.size()) throw FixtureError(what + ": \"" + text + "\" is not a number");
    std::uint64_t value = 0;
    for (; position < text.size(); ++position) {
        const int digit = hexDigit(text[position]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            throw FixtureError(what + ": \"" + text + "\" is not a number");
        const std::uint64_t next = value * base + static_cast<unsigned>(digit);
        if ((next - static_cast<unsigned>(digit)) / base != value)
            throw FixtureError(what + ": \"" + text + "\" does not fit 64 bits");
        value = next;
    }
    return value;
}

}  // namespace

std::uint64_t jsonNumber(const Json& value, const std::string& what) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto signedValue = value.get<std::int64_t>();
        if (signedValue < 0) throw FixtureError(what + ": negative numbers are not allowed");
        return static_cast<std::uint64_t>(signedValue);
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return parseNumberText(value.get<std::string>(), what);
    throw FixtureError(what + ": expected a number");
}

std::uint64_t memberNumber(const Json& object, const char* key, std::uint64_t fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return fallback;
    return jsonNumber(*found, key);
}

std::string memberText(const Json& object, const char* key, const std::string& fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return fallback;
    if (!found->is_string()) throw FixtureError(std::string(key) + ": expected a text");
    return found->get<std::string>();
}

bool memberFlag(const Json& object, const char* key, bool fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return fallback;
    if (!found->is_boolean()) throw FixtureError(std::string(key) + ": expected true or false");
    return found->get<bool>();
}

std::vector<std::uint8_t> hexBytes(const std::string& text, const std::string& what) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int digit = hexDigit(c);
        if (digit < 0) throw FixtureError(what + ": \"" + text + "\" is not hexadecimal");
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) throw FixtureError(what + ": \"" + text + "\" has an odd number of digits");
    return bytes;
}

std::string hexText(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace StandIn
