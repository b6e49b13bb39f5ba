#include "discovery/device_text.h"

#include <string>

namespace Operations::DeviceText {

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE_CHARACTER = 0x7F;

} // namespace

Common::string field(const char* bytes, std::size_t width)
{
    std::string text;
    for (std::size_t i = 0; i < width && bytes[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < FIRST_PRINTABLE || c == DELETE_CHARACTER)
            continue;
        text.push_back(bytes[i]);
    }
    return Common::string(text.c_str(), text.size());
}

Common::string trimmedField(const char* bytes, std::size_t width)
{
    return Common::trim(field(bytes, width));
}

} // namespace Operations::DeviceText
