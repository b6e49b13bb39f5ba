// Runs discovery the way the program does, against the driver-library
// stand-in: the operations registered and enabled for the root device and the
// storage systems, the program's allow list handed to the root, then a full
// re-enumeration. For scenarios that run in a child process (the library
// binding is process-wide).
#pragma once

#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_factory.h"
#include "core/module.h"
#include "core/operation_registry.h"
#include "core/storage_registration.h"
#include "discovery/discovery_registration.h"
#include "discovery/product_table.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"

namespace DiscoveryStandIn {

// The full start-up list puts the adapters' discovery first on the root.
inline void enableDiscovery(bool withAdapters)
{
    Schema::installRootMaker();
    Operations::provideDiscoveryOperations();
    Interface::QORLMod::initialize(false, false);
    Interface::StorageMod::registerOperations();
    if (withAdapters)
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_MOD_ROOT", "OPERATION_DISCOVER_HOST_BUS_ADAPTERS");
    const char* const rootOperations[] = {"OPERATION_DISCOVER_ARRAY_CONTROLLERS",
                                          "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
                                          "OPERATION_DISCOVER_STORAGE_SYSTEMS", "OPERATION_WRITE_SET_CAPABILITY_MASK"};
    for (const char* name : rootOperations)
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_MOD_ROOT", name);
    Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_DISCOVER_ARRAY_CONTROLLERS");
    Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "OPERATION_WRITE_REENUMERATE");
    Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_ARRAY_CONTROLLER", "OPERATION_WRITE_REENUMERATE");
}

inline void allowProgramModels(const Common::shared_ptr<Core::Device>& root)
{
    Common::shared_ptr<Core::DeviceOperation> mask =
        root->getOperation(Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY);
    if (mask.isNull())
        return;
    const auto apply = Core::DeviceOperation::eActionApply;
    mask->setArgument({apply,
                       {Interface::StorageMod::ModRoot::ATTR_NAME_MASK_TYPE,
                        Core::AttributeValue(Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_ENABLED)}});
    for (const char* name : Discovery::ProductTable::ALLOWED_CONTROLLER_NAMES)
        mask->setArgument(
            {apply, {Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, Core::AttributeValue(name)}});
    for (const char* name : Discovery::ProductTable::ALLOWED_STORAGE_SYSTEM_NAMES)
        mask->setArgument(
            {apply, {Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, Core::AttributeValue(name)}});
    root->performOperation(mask);
}

// The root after the program's allow list and one full re-enumeration,
// whose results land in `results`.
inline Common::shared_ptr<Core::Device> discoveredRoot(Common::list<Core::OperationReturn>& results,
                                                       bool withAdapters = false)
{
    enableDiscovery(withAdapters);
    Common::shared_ptr<Core::Device> root = Core::DeviceFactory().getRoot();
    Core::Device::ReenumeratePredicate everything;
    allowProgramModels(root);
    results = root->reenumerate(everything);
    return root;
}

inline std::vector<Common::shared_ptr<Core::Device>> childrenOf(const Common::shared_ptr<Core::Device>& device)
{
    std::vector<Common::shared_ptr<Core::Device>> children;
    for (auto child = device->childrenBegin(); child != device->childrenEnd(); ++child)
        children.push_back(*child);
    return children;
}

inline bool allSucceeded(const Common::list<Core::OperationReturn>& results)
{
    for (const Core::OperationReturn& result : results)
        if (!result.isSuccess())
            return false;
    return true;
}

inline std::string text(const Common::shared_ptr<Core::Device>& device, const char* name)
{
    return device->getValueString(name).c_str();
}

} // namespace DiscoveryStandIn
