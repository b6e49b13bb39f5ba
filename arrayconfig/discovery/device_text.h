// Texts that devices and other hosts hand us in fixed-width fields. They end
// at the first NUL or at the field's width, whichever comes first, and lose
// every control character: they become attribute values, device names and
// unique ids, and later lines of the capture and error files.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICE_TEXT_H
#define ARRAYCONFIG_DISCOVERY_DEVICE_TEXT_H

#include <cstddef>

#include "common/string.h"

namespace Operations::DeviceText {

// The field's text up to its first NUL, never past `width`, control
// characters (below 0x20, and 0x7F) removed.
Common::string field(const char* bytes, std::size_t width);

// field, then without leading and trailing blanks.
Common::string trimmedField(const char* bytes, std::size_t width);

template <std::size_t N>
Common::string field(const char (&bytes)[N])
{
    return field(bytes, N);
}

template <std::size_t N>
Common::string trimmedField(const char (&bytes)[N])
{
    return trimmedField(bytes, N);
}

} // namespace Operations::DeviceText

#endif
