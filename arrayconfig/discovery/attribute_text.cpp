#include "discovery/attribute_text.h"

#include <cinttypes>
#include <cstdio>

namespace Operations::AttributeText {

Common::string decimal(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

Common::string hexBytes(const unsigned char* bytes, std::size_t count)
{
    Common::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

void publish(Core::AttributeSubscriber& target, const char* name, const Common::string& value)
{
    Core::AttributePublisher::publishAttribute(target, Core::AttributePair(name, Core::AttributeValue(value)));
}

} // namespace Operations::AttributeText
