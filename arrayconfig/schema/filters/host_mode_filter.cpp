#include "schema/filters/host_mode_filter.h"

#include <cstdlib>
#include <string>

#include "schema/array_controller.h"
#include "schema/filters/filter_attributes.h"
#include "schema/filters/filter_support.h"
#include "schema/storage_system.h"
#include "schema/unavailable_reasons.h"

using namespace FilterSupport;

namespace {

// The version text read as a decimal number and held in single precision:
// the comparison with the first supporting version is made there, so "2.15"
// passes and "2.14" does not. Trailing text after the number is ignored.
float firmwareNumber(const Common::string& text)
{
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

}  // namespace

Core::FilterReturn FilterIsHostModeController::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED);
    const Common::shared_ptr<Core::Device> owner = owningController(device);
    const Common::shared_ptr<Core::Device> controller = firstArrayControllerOfOwner(device);
    if (!hasAttribute(owner, Core::ATTR_NAME_STORAGE_SYSTEM_NAME) ||
        !hasAttribute(controller, Core::ATTR_NAME_FIRMWARE_VERSION) ||
        !hasAttribute(controller, Core::ATTR_NAME_CONTROLLER_NAME))
        return result;

    const Common::string model = text(controller, Core::ATTR_NAME_CONTROLLER_NAME);
    const bool supported =
        model == Core::ATTR_VALUE_CONTROLLER_NAME_MORROWAY ||
        text(owner, Core::ATTR_NAME_STORAGE_SYSTEM_NAME) == Core::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON ||
        (model == Core::ATTR_VALUE_CONTROLLER_NAME_LINDQUAY &&
         firmwareNumber(text(controller, Core::ATTR_NAME_FIRMWARE_VERSION)) >= GATED_MODEL_FIRST_FIRMWARE);
    if (supported)
        makeAvailable(result);
    return result;
}
