// The small steps every controller publisher repeats: a public attribute
// from a text (an empty text publishes nothing), a private one, a flag from
// a bit, and texts taken from fixed-width payload fields.
#ifndef ARRAYCONFIG_READS_ATTRIBUTE_PUBLISHING_H
#define ARRAYCONFIG_READS_ATTRIBUTE_PUBLISHING_H

#include <cstddef>
#include <cstdint>

#include "common/any.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/device.h"

namespace Operations::AttributePublishing {

// Replaces the attribute; an empty text leaves the device as it was.
void publishText(Core::Device& device, const char* name, const Common::string& value);
inline void publishText(Core::Device& device, const char* name, const char* value)
{
    publishText(device, name, Common::string(value));
}
// A value that keeps its own type (its text is "%u" for numbers).
void publishValue(Core::Device& device, const char* name, const Common::Any& value);
void publishNumber(Core::Device& device, const char* name, std::uint64_t value);
// Inserted or replaced; an empty text is stored too.
void publishPrivate(Core::Device& device, const char* name, const Common::Any& value);
inline void publishPrivateText(Core::Device& device, const char* name, const char* value)
{
    publishPrivate(device, name, Common::Any(Common::string(value)));
}
void remove(Core::Device& device, const char* name);
bool hasText(const Core::Device& device, const char* name, const char* value);
bool hasPrivateText(const Core::Device& device, const char* name, const char* value);
// The attribute's text read as a number (0 when it is none).
std::uint64_t parsedNumber(const Core::Device& device, const char* name);

inline bool bit(std::uint64_t value, unsigned n)
{
    return ((value >> n) & 1u) != 0;
}

// "%u".
Common::string decimal(std::uint64_t value);
// Each byte as two upper-case hexadecimal digits, no separator.
Common::string hexBytes(const std::uint8_t* bytes, std::size_t count);
// A character field up to its first zero byte and never beyond its width,
// without control characters: the text comes from the controller and ends
// up in capture files, one attribute per line.
Common::string fieldText(const char* field, std::size_t width);

template <std::size_t N>
Common::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

}  // namespace Operations::AttributePublishing

#endif
