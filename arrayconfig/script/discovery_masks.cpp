/*
 * Builds requests for the root device and performs them there, one carrying the allowed model
 * names and one the offline capability switch. Both functions take the same path: ask whether the
 * root has the operation, fetch it, fill in its arguments, then perform it. Nothing is kept here
 * between calls, so each function can be called without the other.
 */
#include "script/discovery_masks.h"

#include "core/device_operation.h"
#include "discovery/product_table.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"

namespace {

void setApplied(Core::DeviceOperation& operation, const char* name, const char* value)
{
    operation.setArgument({Core::DeviceOperation::eActionApply, {name, Core::AttributeValue(value)}});
}

} // namespace

void maskControllers(const Common::shared_ptr<Core::Device>& root, const std::string& applicationName)
{
    // Every application gets the same list; the name only says who asks.
    (void)applicationName;
    // The fetched pointer is dereferenced without a null check, so this test has to stay ahead of
    // getOperation.
    if (!root->hasOperation(Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY))
        return;
    Common::shared_ptr<Core::DeviceOperation> operation =
        root->getOperation(Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY);
    setApplied(*operation, Interface::StorageMod::ModRoot::ATTR_NAME_MASK_TYPE,
               Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_ENABLED);
    // Each table row makes its own setApplied call under one attribute name, so three rows would
    // mean three calls.
    for (const char* name : Discovery::ProductTable::ALLOWED_CONTROLLER_NAMES)
        setApplied(*operation, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, name);
    for (const char* name : Discovery::ProductTable::ALLOWED_STORAGE_SYSTEM_NAMES)
        setApplied(*operation, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, name);
    // Runs once, after both loops, so that a single request carries the mask type, controller
    // names and storage-system names together.
    root->performOperation(operation);
}

void enableOfflineCapabilityMask(const Common::shared_ptr<Core::Device>& root)
{
    if (!root->hasOperation(Interface::StorageMod::ModRoot::OPERATION_WRITE_SET_CAPABILITY_MASK))
        return;
    Common::shared_ptr<Core::DeviceOperation> operation =
        root->getOperation(Interface::StorageMod::ModRoot::OPERATION_WRITE_SET_CAPABILITY_MASK);
    setApplied(*operation, Interface::StorageMod::ArrayController::ATTR_NAME_CAPABILITY_MASK_OFFLINE,
               Interface::StorageMod::ArrayController::ATTR_VALUE_CAPABILITY_MASK_OFFLINE_ENABLE);
    root->performOperation(operation);
}
