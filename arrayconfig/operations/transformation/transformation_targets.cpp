#include "operations/transformation/transformation_targets.h"

#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/write_create_array.h"
#include "schema/array.h"
#include "schema/filters/creation_filters.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations::Transformation {

namespace {

const char* const TRANSFORMATION_TARGETS_INTERFACES[] = {
    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS,
    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD,
    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA};

Core::OperationReturn argumentInvalid()
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
    return result;
}

}  // namespace

bool newArrayPossible(const DevicePtr& owner)
{
    if (!owner)
        return false;
    FilterCreateArray create;
    const Core::FilterReturn creation = create.evaluate(owner);
    if (creation.isAvailable())
        return true;
    const auto* access = dynamic_cast<const BMICDevice*>(owner.get());
    if (access == nullptr ||
        !creation.hasAttributeWithValue(
            Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON,
            Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED))
        return false;
    const std::size_t logicalDrives = findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                              Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)
                                          .size();
    const std::size_t arrays =
        findAll(owner, QorlDevice::ATTR_NAME_TYPE, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
            .size();
    return access->maxLogicalDrives() >= logicalDrives && access->maxLogicalDrives() >= arrays;
}

Capability newArrayInterfaces(const DevicePtr& owner, std::uint64_t required, std::uint64_t count)
{
    Capability interfaces(
        new CapabilityClass(Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_NONE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    if (!newArrayPossible(owner))
        return interfaces;
    const DevicePtr controller = arrayControllerOf(owner);
    const bool predictive =
        controller && controller->hasPrivateAttributeWithValue(
                          Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                          Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    Capability classes[std::size(TRANSFORMATION_TARGETS_INTERFACES)];
    std::uint64_t counts[std::size(TRANSFORMATION_TARGETS_INTERFACES)] = {};
    for (Capability& driveClass : classes)
        driveClass = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                              QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                              QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE,
                              QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
        if (!drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
            continue;
        // Failed drives are left out too: they could never take the data.
        if (isUnusableDrive(*drive, predictive) ||
            drive->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                         Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_SIZE_NOT_VALID))
            continue;
        const std::uint64_t total =
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
        const std::uint64_t reserved =
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_RIS_BLOCKS);
        if (total < reserved || total - reserved < required)
            continue;
        for (std::size_t i = 0; i < std::size(TRANSFORMATION_TARGETS_INTERFACES); ++i)
            if (drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                                             TRANSFORMATION_TARGETS_INTERFACES[i])) {
                classes[i]->publishCapability(
                    newInstance(drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), false, false));
                ++counts[i];
            }
    }
    bool first = true;
    for (std::size_t i = 0; i < std::size(TRANSFORMATION_TARGETS_INTERFACES); ++i) {
        if (counts[i] < count || count == 0)
            continue;
        classes[i]->publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                                Core::AttributeValue(unsignedText(count))));
        classes[i]->publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM,
                                Core::AttributeValue(unsignedText(count))));
        Capability instance = newInstance(TRANSFORMATION_TARGETS_INTERFACES[i], first, false);
        instance->publishCapability(classes[i]);
        interfaces->publishCapability(instance);
        first = false;
    }
    return interfaces;
}

Core::OperationReturn buildTargetArray(const Common::list<Common::string>& ids, const Capability& interfaces,
                                       const DevicePtr& owner, DevicePtr& target)
{
    auto* access = dynamic_cast<BMICDevice*>(owner.get());
    if (access == nullptr)
        return argumentInvalid();
    PhysicalDriveMap drives(*access);
    Common::string interface;
    DeviceList chosen;
    for (const Common::string& id : ids) {
        const DevicePtr found = findById(owner, id);
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(found.get());
        if (drive == nullptr)
            return argumentInvalid();
        const Common::string type = drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE);
        if (!interface.empty() && !(type == interface))
            return failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_DRIVE_TYPE);
        interface = type;
        drives.set(drive->getDriveIndex());
        chosen.push_back(found);
    }
    // The drives are resolved without regard to their use: another array's
    // data drive, a failed one or one too small would take the data. Only
    // drives the capabilities offer, as many as asked, go on.
    if (interface.empty() ||
        !drivesOffered(
            childClass(childInstance(interfaces, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE, interface),
                       QorlDevice::ATTR_NAME_UNIQUE_ID),
            ids) ||
        drives.count() != ids.size())
        return argumentInvalid();
    DevicePtr array;
    Core::OperationReturn result = WriteCreateArray::createArray(false, drives, interface, owner, *access, array);
    if (!result.isSuccess() || !array)
        return result.isSuccess() ? argumentInvalid() : result;
    for (const DevicePtr& drive : chosen)
        drive->publishAttribute(Core::AttributePair(
            Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA)));
    owner->publishDevice(array);
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    finder.addCriterion(Core::AttributePair(
        Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER,
        Core::AttributeValue(result.getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER))));
    target = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    if (target) {
        Core::Device::ReenumeratePredicate everything;
        target->reenumerate(everything);
    }
    return result;
}

Capability targetChoice(const char* typeName, const char* existingValue, const char* newValue, const Capability& targets,
                        const Capability& interfaces, const char* reason)
{
    Capability root(new Core::Capability());
    Capability typeClass = newClass(typeName, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                    QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    if (hasChildren(targets)) {
        Capability existing = newInstance(existingValue, true, false);
        existing->publishCapability(targets);
        typeClass->publishCapability(existing);
    }
    if (hasChildren(interfaces)) {
        Capability fresh = newInstance(newValue, !hasChildren(targets), false);
        fresh->publishCapability(interfaces);
        typeClass->publishCapability(fresh);
    }
    if (!hasChildren(typeClass))
        setReason(*root, reason);
    else
        root->publishCapability(typeClass);
    return root;
}

Core::OperationReturn resolveTarget(const Core::DeviceOperation& operation, const char* typeName, const char* newValue,
                                    const Capability& root, const DevicePtr& owner, DevicePtr& target)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!operation.hasArgument(QorlDevice::ATTR_NAME_UNIQUE_ID))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!operation.hasArgument(typeName))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, typeName);
    if (!result.isSuccess())
        return result;
    const Common::string type = operation.getArgumentString(typeName);
    const Capability choice = childInstance(childClass(root, typeName), typeName, type);
    if (!choice) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, typeName);
        return result;
    }
    if (type == newValue) {
        result = buildTargetArray(argumentValues(operation, QorlDevice::ATTR_NAME_UNIQUE_ID),
                                  childClass(choice, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE), owner,
                                  target);
    } else {
        const Common::string id = operation.getArgumentString(QorlDevice::ATTR_NAME_UNIQUE_ID);
        target = findById(owner, id);
        if (!childInstance(childClass(choice, QorlDevice::ATTR_NAME_UNIQUE_ID),
                           QorlDevice::ATTR_NAME_UNIQUE_ID, id) ||
            dynamic_cast<Schema::Array*>(target.get()) == nullptr)
            return argumentInvalid();
    }
    if (result.isSuccess() &&
        !(target && target->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                                  Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)))
        return failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_ARRAY_STATUS_NOT_OK);
    return result;
}

}  // namespace Operations::Transformation
