// A device's public attribute as a std::string: the script and its
// actioneers work in std::string while the device model stores
// Common::string, and one conversion keeps them reading alike.
#ifndef ARRAYCONFIG_CORE_ATTRIBUTE_TEXT_H
#define ARRAYCONFIG_CORE_ATTRIBUTE_TEXT_H

#include <string>
#include <string_view>

#include "common/pointers.h"

namespace Core {

class Device;

// The empty text for an empty device pointer or an absent attribute.
std::string attributeText(const Common::shared_ptr<Device>& device, std::string_view name);

}  // namespace Core

#endif
