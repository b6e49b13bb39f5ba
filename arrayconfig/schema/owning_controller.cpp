#include "schema/owning_controller.h"

#include "commands/command_names.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "schema/device_types.h"
#include "schema/unavailable_reasons.h"

namespace Operations {

Common::shared_ptr<Core::Device> findOwningController(Common::shared_ptr<Core::Device> device)
{
    // The kinds are tried in rank order, each over the whole way up, so a
    // storage system anywhere above wins over a nearer array controller.
    static const char* const RANKED_TYPES[] = {
        Core::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
        Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
        Core::ATTR_VALUE_TYPE_HBA,
    };
    Core::DeviceFinder finder(device);
    Common::shared_ptr<Core::Device> found;
    for (const char* type : RANKED_TYPES) {
        finder.addCriterion(
            Core::AttributePair(Core::ATTR_NAME_TYPE, Core::AttributeValue(type)));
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
        Core::ATTR_NAME_TYPE,
        Core::AttributeValue(Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
}

void notYetDiscovered(Core::FilterReturn& result)
{
    result.setUnavailableReason(
        Core::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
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
