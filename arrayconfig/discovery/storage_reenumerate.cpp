#include "discovery/storage_reenumerate.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/device.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/storage_system.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace {

const auto& STORAGE_REENUMERATE_TYPE_ARRAY_CONTROLLER =
    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
const auto& TYPE_STORAGE_SYSTEM = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
const auto& TYPE_ARRAY = Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY;
const auto& STORAGE_REENUMERATE_TYPE_LOGICAL_DRIVE = Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
const auto& TYPE_STORAGE_ENCLOSURE = Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE;

Common::string typeOf(const Core::Device& device)
{
    return device.getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE);
}

bool isControllerOrSystem(const Common::string& type)
{
    return type == STORAGE_REENUMERATE_TYPE_ARRAY_CONTROLLER || type == TYPE_STORAGE_SYSTEM;
}

bool isArrayOrLogicalDrive(const Common::string& type)
{
    return type == TYPE_ARRAY || type == STORAGE_REENUMERATE_TYPE_LOGICAL_DRIVE;
}

class WriteStorageReenumerateFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        bool available = typeOf(*device) == TYPE_STORAGE_SYSTEM;
        if (!available && device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION) ==
                              Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL) {
            FilterControllerStatus status;
            available = status.apply(device).isAvailable();
        }
        if (available)
            result.unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
        else
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        return result;
    }
};

} // namespace

bool LogicalReenumeratePredicate::includeDiscoverOperation(Common::shared_ptr<Core::Device> device,
                                                           const Common::string& operationName)
{
    const Common::string type = typeOf(*device);
    if (isControllerOrSystem(type))
        return operationName == Interface::StorageMod::ArrayController::OPERATION_DISCOVER_ARRAYS ||
               operationName == Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_INITIATORS;
    return isArrayOrLogicalDrive(type);
}

bool LogicalReenumeratePredicate::descendInto(Common::shared_ptr<Core::Device> device)
{
    const Common::string type = typeOf(*device);
    return isControllerOrSystem(type) || isArrayOrLogicalDrive(type);
}

bool LogicalReenumeratePredicate::includeWriteOperation(Common::shared_ptr<Core::Device> device,
                                                        const Common::string& operationName)
{
    (void)operationName;
    return descendInto(device);
}

bool LogicalReenumeratePredicate::rediscoverChildren(Common::shared_ptr<Core::Device> device)
{
    return isArrayOrLogicalDrive(typeOf(*device));
}

namespace Operations {

WriteStorageReenumerate::WriteStorageReenumerate() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteStorageReenumerate::~WriteStorageReenumerate() = default;

Common::string WriteStorageReenumerate::getName() const
{
    return Interface::QORLMod::Device::OPERATION_WRITE_REENUMERATE;
}

int WriteStorageReenumerate::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteStorageReenumerate::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteStorageReenumerateFilter());
}

Common::shared_ptr<Core::Capability> WriteStorageReenumerate::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> typeClass(
        new CapabilityClass(Core::AttributeValue(Interface::StorageMod::Device::ATTR_NAME_REENUMERATE_TYPE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    publishCapability(
        *typeClass,
        Common::shared_ptr<Core::Capability>(new CapabilityInstance(
            Core::AttributeValue(Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT), true, false)));
    if (!device.isNull() && isControllerOrSystem(typeOf(*device))) {
        for (const char* value : {Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL,
                                  Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL})
            publishCapability(*typeClass, Common::shared_ptr<Core::Capability>(
                                              new CapabilityInstance(Core::AttributeValue(value), false, false)));
    }
    publishCapability(*root, typeClass);
    return root;
}

bool WriteStorageReenumerate::allSucceeded(const Common::list<Core::OperationReturn>& results)
{
    for (const Core::OperationReturn& result : results)
        if (!result.isSuccess())
            return false;
    return true;
}

bool WriteStorageReenumerate::rediscoverChildrenOfType(const Common::shared_ptr<Core::Device>& device,
                                                       const Common::string& type,
                                                       const Common::string& discoverOperation)
{
    bool success = true;
    if (device->hasOperation(discoverOperation)) {
        success = device->performOperation(device->getOperation(discoverOperation)).isSuccess();
        if (!success)
            return false;
    }
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    Common::list<Common::shared_ptr<Core::Device>> found;
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    for (const Common::shared_ptr<Core::Device>& child : found) {
        Core::Device::ReenumeratePredicate everything;
        success = allSucceeded(child->reenumerate(everything)) && success;
    }
    return success;
}

Core::OperationReturn WriteStorageReenumerate::visit(Core::Device& target)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    bool success = true;
    // Held for the whole run: the re-enumerations below may rebuild the tree
    // around the device.
    const Common::shared_ptr<Core::Device> device = target.getSharedThis();
    const Common::string reenumerateType =
        hasArgument(Interface::StorageMod::Device::ATTR_NAME_REENUMERATE_TYPE)
            ? getArgumentString(Interface::StorageMod::Device::ATTR_NAME_REENUMERATE_TYPE)
            : Common::string(Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT);
    if (reenumerateType == Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL) {
        LogicalReenumeratePredicate predicate;
        const Common::list<Core::OperationReturn> results = device->reenumerate(predicate);
        for (auto item = results.begin(); success && item != results.end(); ++item)
            success = item->isSuccess();
    } else if (reenumerateType == Interface::StorageMod::Device::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL) {
        success = allSucceeded(device->Refresh());
        if (typeOf(*device) == TYPE_STORAGE_SYSTEM) {
            Schema::StorageSystem& system = static_cast<Schema::StorageSystem&>(*device);
            success = Schema::StorageSystem::rediscoverControllerPaths(system).isSuccess() && success;
            success =
                rediscoverChildrenOfType(device, STORAGE_REENUMERATE_TYPE_ARRAY_CONTROLLER,
                                         Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS) &&
                success;
        }
        success =
            rediscoverChildrenOfType(device, TYPE_STORAGE_ENCLOSURE,
                                     Interface::StorageMod::ArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES) &&
            success;
    } else {
        Core::Device::ReenumeratePredicate everything;
        success = allSucceeded(device->reenumerate(everything));
    }
    if (!success)
        result = Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    return result;
}

} // namespace Operations
