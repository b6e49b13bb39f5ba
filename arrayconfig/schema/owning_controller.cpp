#include "schema/owning_controller.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"

namespace Operations {

Common::shared_ptr<Core::Device> findOwningController(Common::shared_ptr<Core::Device> device)
{
    // The kinds are tried in rank order, each over the whole way up, so a
    // storage system anywhere above wins over a nearer array controller.
    static const char* const RANKED_TYPES[] = {
        Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
        Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA,
    };
    Core::DeviceFinder finder(device);
    Common::shared_ptr<Core::Device> found;
    for (const char* type : RANKED_TYPES) {
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
        found = finder.findFirst(Core::DeviceFinder::SEARCH_UP);
        if (found)
            break;
    }
    return found;
}

namespace {

Core::AttributePair arrayControllerType()
{
    return Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
}

void notYetDiscovered(Core::FilterReturn& result)
{
    result.setUnavailableReason(
        Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
}

}  // namespace

Common::list<Common::shared_ptr<Core::Device> > owningArrayControllers(const Common::shared_ptr<Core::Device>& device,
                                                                       Core::FilterReturn& result)
{
    Common::list<Common::shared_ptr<Core::Device> > controllers;
    const Common::shared_ptr<Core::Device> owner = device ? findOwningController(device) : device;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(arrayControllerType());
        finder.findAll(controllers, Core::DeviceFinder::SEARCH_DOWN);
    }
    if (controllers.empty())
        notYetDiscovered(result);
    return controllers;
}

Common::shared_ptr<Core::Device> firstOwningArrayController(const Common::shared_ptr<Core::Device>& device,
                                                            Core::FilterReturn& result)
{
    const Common::shared_ptr<Core::Device> owner = device ? findOwningController(device) : device;
    Common::shared_ptr<Core::Device> controller;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(arrayControllerType());
        controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    if (!controller)
        notYetDiscovered(result);
    return controller;
}

}  // namespace Operations
