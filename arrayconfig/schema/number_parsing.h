// Decimal numbers read from attribute texts the way the device classes need
// them: leading white space, one optional sign, digits up to the first
// non-digit, 0 without digits. Unlike StringUtils these never reject a text;
// they accumulate in the target width and wrap, as the callers expect.
#ifndef ARRAYCONFIG_SCHEMA_NUMBER_PARSING_H
#define ARRAYCONFIG_SCHEMA_NUMBER_PARSING_H

#include <cstdint>
#include <type_traits>

#include "common/string.h"

namespace Schema {

template <typename T>
T parseLeadingNumber(const Common::string& text)
{
    using Unsigned = std::make_unsigned_t<T>;
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    Unsigned value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(*p - '0'));
    if (negative)
        value = static_cast<Unsigned>(0u - value);
    return static_cast<T>(value);
}

}  // namespace Schema

#endif
