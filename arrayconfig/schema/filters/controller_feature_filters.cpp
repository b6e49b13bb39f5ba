#include "schema/filters/controller_feature_filters.h"

#include <cstdint>

#include "commands/command_names.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "schema/array_controller.h"
#include "schema/device_types.h"
#include "schema/filters/filter_attributes.h"
#include "schema/filters/filter_support.h"
#include "schema/owning_controller.h"
#include "schema/storage_system.h"
#include "schema/unavailable_reasons.h"

using namespace FilterSupport;

namespace {

constexpr auto& CONTROLLER_NAME_KESTRAL = Core::ATTR_VALUE_CONTROLLER_NAME_KESTRAL;
constexpr auto& CONTROLLER_NAME_NORTHCAPE = Core::ATTR_VALUE_CONTROLLER_NAME_NORTHCAPE;

}  // namespace

// Selective storage presentation belongs to the controllers of storage
// systems with host ports, the two host-mode models among them; a local
// controller has no hosts to present to, and with a local model here no
// storage system would ever have its initiators discovered.
const char* const FilterIsSSP2Controller::MODELS[FilterIsSSP2Controller::MODEL_COUNT] = {
    CONTROLLER_NAME_KESTRAL,
    Core::ATTR_VALUE_CONTROLLER_NAME_LINDQUAY,
    Core::ATTR_VALUE_CONTROLLER_NAME_MORROWAY,
    CONTROLLER_NAME_NORTHCAPE,
};

Core::FilterReturn FilterConfiguredController::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
    const Common::shared_ptr<Core::Device> owner = owningController(device);
    if (!hasAttribute(owner, Core::ATTR_NAME_LOGICAL_DRIVE_COUNT))
        return result;
    std::int32_t logicalDrives = 0;
    StringUtils::toInt32(logicalDrives, text(owner, Core::ATTR_NAME_LOGICAL_DRIVE_COUNT));
    if (logicalDrives == 0)
        return result;

    Core::DeviceFinder finder(owner);
    finder.addCriterion(
        Core::AttributePair(Core::ATTR_NAME_TYPE, Core::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    finder.addCriterion(Core::AttributePair(Core::ATTR_NAME_STATUS, Core::ATTR_VALUE_STATUS_OK));
    if (finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
        makeAvailable(result);
    return result;
}

Core::FilterReturn FilterSASControllerFeatures::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const Common::shared_ptr<Core::Device> found =
        findFirstOfType(device, Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    // A device that calls itself an array controller but is not one of our
    // controller objects has no capability bits to ask: unsupported.
    const Schema::ArrayController* controller = dynamic_cast<const Schema::ArrayController*>(found.get());
    if (controller == nullptr || !controller->isSASFeaturesSupported())
        result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_SAS_FEATURES_NOT_SUPPORTED);
    return result;
}

Core::FilterReturn FilterIsSSP2Controller::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const Common::shared_ptr<Core::Device> controller = Operations::firstOwningArrayController(device, result);
    if (!controller)
        return result;
    if (!hasAttribute(controller, Core::ATTR_NAME_CONTROLLER_NAME))
        return result;
    result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_SUPPORTED);
    const Common::string name = text(controller, Core::ATTR_NAME_CONTROLLER_NAME);
    for (const char* model : MODELS) {
        if (name == model) {
            makeAvailable(result);
            break;
        }
    }
    return result;
}
