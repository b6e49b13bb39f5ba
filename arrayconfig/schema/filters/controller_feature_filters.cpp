#include "schema/filters/controller_feature_filters.h"

#include <cstdint>

#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array_controller.h"
#include "schema/filters/filter_support.h"
#include "schema/owning_controller.h"

namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

using namespace FilterSupport;

namespace {

constexpr auto& CONTROLLER_NAME_KESTRAL = Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_KESTRAL;
constexpr auto& CONTROLLER_NAME_NORTHCAPE =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_NORTHCAPE;

}  // namespace

// Selective storage presentation belongs to the controllers of storage
// systems with host ports, the two host-mode models among them; a local
// controller has no hosts to present to, and with a local model here no
// storage system would ever have its initiators discovered.
const char* const FilterIsSSP2Controller::MODELS[FilterIsSSP2Controller::MODEL_COUNT] = {
    CONTROLLER_NAME_KESTRAL,
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_LINDQUAY,
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_MORROWAY,
    CONTROLLER_NAME_NORTHCAPE,
};

Core::FilterReturn FilterConfiguredController::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
    const Common::shared_ptr<Core::Device> owner = owningController(device);
    if (!hasAttribute(owner, Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVE_COUNT))
        return result;
    std::int32_t logicalDrives = 0;
    StringUtils::toInt32(logicalDrives,
                         text(owner, Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVE_COUNT));
    if (logicalDrives == 0)
        return result;

    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                            Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK));
    if (finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
        makeAvailable(result);
    return result;
}

Core::FilterReturn FilterSASControllerFeatures::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const Common::shared_ptr<Core::Device> found =
        findFirstOfType(device, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    // A device that calls itself an array controller but is not one of our
    // controller objects has no capability bits to ask: unsupported.
    const Schema::ArrayController* controller = dynamic_cast<const Schema::ArrayController*>(found.get());
    if (controller == nullptr || !controller->isSASFeaturesSupported())
        result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SAS_FEATURES_NOT_SUPPORTED);
    return result;
}

Core::FilterReturn FilterIsSSP2Controller::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const Common::shared_ptr<Core::Device> controller = Operations::firstOwningArrayController(device, result);
    if (!controller)
        return result;
    if (!hasAttribute(controller, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME))
        return result;
    result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_SUPPORTED);
    const Common::string name = text(controller, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME);
    for (const char* model : MODELS) {
        if (name == model) {
            makeAvailable(result);
            break;
        }
    }
    return result;
}
