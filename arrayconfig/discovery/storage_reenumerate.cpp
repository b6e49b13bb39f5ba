#include "discovery/storage_reenumerate.h"

#include "commands/command_names.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/discovery_names.h"
#include "discovery/discovery_operation_names.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/device_types.h"
#include "schema/storage_system.h"

namespace {

const auto& STORAGE_REENUMERATE_TYPE_ARRAY_CONTROLLER = Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
const auto& TYPE_STORAGE_SYSTEM = Core::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
const auto& TYPE_ARRAY = Core::ATTR_VALUE_TYPE_ARRAY;
const auto& STORAGE_REENUMERATE_TYPE_LOGICAL_DRIVE = Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
const auto& TYPE_STORAGE_ENCLOSURE = Core::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE;

Common::string typeOf(const Core::Device& device)
{
    return device.getValueString(Core::ATTR_NAME_TYPE);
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
        if (!available && device->getValueString(Core::ATTR_NAME_LOCATION) == Core::ATTR_VALUE_LOCATION_LOCAL) {
            FilterControllerStatus status;
            available = status.apply(device).isAvailable();
        }
        if (available)
            result.unpublishAttribute(Core::ATTR_NAME_UNAVAILABLE_REASON);
        else
            result.setUnavailableReason(
                Core::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        return result;
    }
};

} // namespace

bool LogicalReenumeratePredicate::includeDiscoverOperation(Common::shared_ptr<Core::Device> device,
                                                           const Common::string& operationName)
{
    const Common::string type = typeOf(*device);
    if (isControllerOrSystem(type))
        return operationName == Core::OPERATION_DISCOVER_ARRAYS || operationName == Core::OPERATION_DISCOVER_INITIATORS;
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
    return Core::OPERATION_WRITE_REENUMERATE;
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
    Common::shared_ptr<Core::Capability> typeClass(new CapabilityClass(
        Core::AttributeValue(Core::ATTR_NAME_REENUMERATE_TYPE),
        Core::AttributeValue(Core::ATTR_VALUE_INSTANCE_TYPE_STRING),
        Core::AttributeValue(Core::ATTR_VALUE_CARDINALITY_SINGLE), Core::AttributeValue(Core::ATTR_VALUE_ACTION_ABSOLUTE),
        Core::AttributeValue(Core::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    publishCapability(*typeClass,
                      Common::shared_ptr<Core::Capability>(new CapabilityInstance(
                          Core::AttributeValue(Core::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT), true, false)));
    if (!device.isNull() && isControllerOrSystem(typeOf(*device))) {
        for (const char* value :
             {Core::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL, Core::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL})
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
    finder.addCriterion(Core::AttributePair(Core::ATTR_NAME_TYPE, Core::AttributeValue(type)));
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
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    bool success = true;
    // Held for the whole run: the re-enumerations below may rebuild the tree
    // around the device.
    const Common::shared_ptr<Core::Device> device = target.getSharedThis();
    const Common::string reenumerateType = hasArgument(Core::ATTR_NAME_REENUMERATE_TYPE)
                                               ? getArgumentString(Core::ATTR_NAME_REENUMERATE_TYPE)
                                               : Common::string(Core::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT);
    if (reenumerateType == Core::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL) {
        LogicalReenumeratePredicate predicate;
        const Common::list<Core::OperationReturn> results = device->reenumerate(predicate);
        for (auto item = results.begin(); success && item != results.end(); ++item)
            success = item->isSuccess();
    } else if (reenumerateType == Core::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL) {
        success = allSucceeded(device->Refresh());
        if (typeOf(*device) == TYPE_STORAGE_SYSTEM) {
            Schema::StorageSystem& system = static_cast<Schema::StorageSystem&>(*device);
            success = Schema::StorageSystem::rediscoverControllerPaths(system).isSuccess() && success;
            success =
                rediscoverChildrenOfType(device, STORAGE_REENUMERATE_TYPE_ARRAY_CONTROLLER, Core::OPERATION_DISCOVER_ARRAY_CONTROLLERS) &&
                success;
        }
        success =
            rediscoverChildrenOfType(device, TYPE_STORAGE_ENCLOSURE, Core::OPERATION_DISCOVER_STORAGE_ENCLOSURES) && success;
    } else {
        Core::Device::ReenumeratePredicate everything;
        success = allSucceeded(device->reenumerate(everything));
    }
    if (!success)
        result = Core::OperationReturn(Core::ATTR_VALUE_STATUS_FAILURE);
    return result;
}

} // namespace Operations
