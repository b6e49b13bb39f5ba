/*
 * Gives the readers one set of helpers for writing, removing, testing and parsing device
 * attributes, and for turning raw payload bytes into text. Numbers are published as decimal text
 * through publishText, and parsedNumber reads such text back. The helpers keep no state, so they
 * can be called in any order.
 */
#include "reads/attribute_publishing.h"

#include <cstdio>

#include "common/string_utils.h"

namespace Operations::AttributePublishing {

void publishText(Core::Device& device, const char* name, const Common::string& value)
{
    Core::AttributePublisher::publishAttribute(device, Core::AttributePair(name, Core::AttributeValue(value)));
}

std::uint64_t parsedNumber(const Core::Device& device, const char* name)
{
    // Parsed as signed and then converted, so a negative text would come back as a huge unsigned
    // count.
    std::int64_t value = 0;
    StringUtils::toInt64(value, device.getValueString(name));
    return static_cast<std::uint64_t>(value);
}

void publishValue(Core::Device& device, const char* name, const Common::Any& value)
{
    Core::AttributePublisher::publishAttribute(device, Core::AttributePair(name, Core::AttributeValue(value)));
}

void publishNumber(Core::Device& device, const char* name, std::uint64_t value)
{
    publishText(device, name, decimal(value));
}

void publishPrivate(Core::Device& device, const char* name, const Common::Any& value)
{
    device.publishPrivateAttribute(Core::PrivateAttributePair(name, value));
}

void remove(Core::Device& device, const char* name)
{
    device.unpublishAttribute(name);
}

bool hasText(const Core::Device& device, const char* name, const char* value)
{
    return device.hasAttribute(name) && device.getValueString(name) == value;
}

bool hasPrivateText(const Core::Device& device, const char* name, const char* value)
{
    return device.hasPrivateAttributeWithValue(name, value);
}

Common::string decimal(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the terminator fits as well.
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return Common::string(text);
}

Common::string hexBytes(const std::uint8_t* bytes, std::size_t count)
{
    Common::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // Two digits and the terminator.
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
        text += Common::string(digits);
    }
    return text;
}

Common::string fieldText(const char* field, std::size_t width)
{
    Common::string text;
    for (std::size_t i = 0; i < width && field[i] != '\0'; ++i) {
        // Taken as unsigned because, where char is signed, bytes from 0x80 up would be negative
        // and be dropped as control characters.
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        const char one[2] = {static_cast<char>(c), '\0'};
        text += Common::string(one);
    }
    return text;
}

}  // namespace Operations::AttributePublishing
