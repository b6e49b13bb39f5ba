#include "schema/owning_controller.h"

#include "core/device_finder.h"
#include "schema/device_types.h"

namespace Operations {

Common::shared_ptr<Core::Device> findOwningController(Common::shared_ptr<Core::Device> device)
{
    namespace SM = Interface::StorageMod;
    // The kinds are tried in rank order, each over the whole way up, so a
    // storage system anywhere above wins over a nearer array controller.
    static const char* const RANKED_TYPES[] = {
        SM::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
        SM::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
        SM::HostBusAdapter::ATTR_VALUE_TYPE_HBA,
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

}  // namespace Operations
