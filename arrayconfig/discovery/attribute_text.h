// The text forms in which discovery publishes numbers and byte strings, and
// its one way of publishing a text attribute (an empty text publishes
// nothing).
#ifndef ARRAYCONFIG_DISCOVERY_ATTRIBUTE_TEXT_H
#define ARRAYCONFIG_DISCOVERY_ATTRIBUTE_TEXT_H

#include <cstddef>
#include <cstdint>

#include "common/string.h"
#include "core/attributes.h"

namespace Operations::AttributeText {

// Unsigned decimal, no leading zeros.
Common::string decimal(std::uint64_t value);

// Two upper-case hexadecimal digits per byte, first byte first.
Common::string hexBytes(const unsigned char* bytes, std::size_t count);

void publish(Core::AttributeSubscriber& target, const char* name, const Common::string& value);

} // namespace Operations::AttributeText

#endif
