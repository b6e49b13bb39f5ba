#include "core/attribute_text.h"

#include "core/device.h"

namespace Core {

std::string attributeText(const Common::shared_ptr<Device>& device, std::string_view name)
{
    if (!device)
        return std::string();
    const Common::string text = device->getValueString(Common::string(name.data(), name.size()));
    return std::string(text.c_str(), text.length());
}

}  // namespace Core
