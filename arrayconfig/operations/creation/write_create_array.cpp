#include "operations/creation/write_create_array.h"

#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation_support.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/filters/creation_filters.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigArray = Interface::ConfigMod::Array;
namespace QorlDevice = Interface::QORLMod::Device;

namespace Operations {

namespace {

using Creation::DevicePtr;

bool isSolidState(const Common::string& interface)
{
    return interface == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD ||
           interface == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD;
}

// A drive may join a new array only while it belongs to no array and its
// status lets the controller build on it; a drive in predictive failure only
// while the controller would not rebuild it onto a spare anyway. Any other
// device that shares the id (an array, a logical drive) is no drive at all.
bool isEligibleDrive(const Core::Device& device, const Core::Device& owner)
{
    if (!device.hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE) ||
        !device.hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                      Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
        return false;
    const Common::string status = device.getValueString(Interface::StorageMod::Array::ATTR_NAME_STATUS);
    if (status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)
        return true;
    return status == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE &&
           !owner.hasPrivateAttributeWithValue(
               Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
               Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
}

}  // namespace

WriteCreateArray::WriteCreateArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteCreateArray::~WriteCreateArray() = default;

Core::OperationReturn WriteCreateArray::visit(Schema::StorageSystem& device)
{
    return execute(device, device);
}

Core::OperationReturn WriteCreateArray::visit(Schema::ArrayController& device)
{
    return execute(device, device);
}

Common::string WriteCreateArray::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY);
}

int WriteCreateArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCreateArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FilterCreateArray());
}

Core::OperationReturn WriteCreateArray::execute(Core::Device& device, BMICDevice& access)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr owner = findOwningController(device.getSharedThis());
    if (!owner)
        return Creation::failureResult();
    const bool noSas = owner->hasAttributeWithValue(
        Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES,
        Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_TRUE);
    const Core::OperationReturn invalidDriveType = Creation::failureResult(
        ConfigArray::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_DRIVE_TYPE);

    // Every named drive is checked before any is marked: a refused request
    // leaves the tree as it was.
    PhysicalDriveMap drives(access);
    Common::string interface;
    Common::list<DevicePtr> chosen;
    for (auto argument = argumentsBegin(); argument != argumentsEnd(); ++argument) {
        if (argument->first != eActionApply ||
            argument->second.first != QorlDevice::ATTR_NAME_UNIQUE_ID)
            continue;
        Core::DeviceFinder finder(owner);
        finder.addCriterion(argument->second);
        const DevicePtr drive = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        if (!drive || !isEligibleDrive(*drive, *owner))
            return Creation::argumentInvalid(QorlDevice::ATTR_NAME_UNIQUE_ID);
        const Common::string type = drive->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE);
        if (noSas && (type == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS ||
                      type == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD))
            return invalidDriveType;
        if (m_cachingArray && !isSolidState(type))
            return invalidDriveType;
        if (!drive->hasAttribute(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER))
            continue;
        if (!interface.empty() && type != interface)
            return invalidDriveType;
        interface = type;
        // Drive indexes are 16-bit; one beyond the map would otherwise be
        // dropped (or, read as 8 bits, land on another drive).
        const std::uint16_t index = Schema::parseLeadingNumber<std::uint16_t>(
            drive->getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER));
        if (index >= drives.entryCount())
            return Creation::argumentInvalid(QorlDevice::ATTR_NAME_UNIQUE_ID);
        drives.set(index);
        chosen.push_back(drive);
    }
    if (chosen.empty())
        return invalidDriveType;

    DevicePtr array;
    result = createArray(m_cachingArray, drives, interface, owner, access, array);
    if (!result.isSuccess() || !array)
        return result;
    for (const DevicePtr& drive : chosen)
        drive->publishAttribute(Core::AttributePair(
            Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA)));
    device.publishDevice(array);
    if (m_cachingArray)
        array->publishAttribute(
            Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE)));
    return result;
}

Core::OperationReturn WriteCreateArray::createArray(bool caching, const DriveMap& drives,
                                                    const Common::string& interface,
                                                    Common::shared_ptr<Core::Device> controller,
                                                    const BMICDevice& access, Common::shared_ptr<Core::Device>& array)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    DevicePtr limits = controller;
    if (limits &&
        !limits->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                       Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        limits = findOwningController(limits);
        if (limits &&
            !limits->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                           Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
            limits = Creation::arrayControllerOf(limits);
    }
    // Without an array controller no limit can be read: nothing is built.
    if (!limits)
        return Creation::failureResult();
    const std::uint16_t maximum = Creation::privateUnsignedShort(
        *limits, Interface::StorageMod::ArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY, 0);
    const std::uint64_t count = drives.count();
    if (count > maximum)
        return Creation::failureResult(
            ConfigArray::ATTR_VALUE_OPERATION_FAILURE_REASON_EXCEEDED_MAXIMUM_PHYSICAL_DRIVES_PER_ARRAY);
    if (count == 0)
        return result;

    const std::uint16_t number = static_cast<std::uint8_t>(
        Creation::findAllOfType(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY).size());
    const bool accelerated = !caching &&
                             controller->hasPrivateAttributeWithValue(
                                 Interface::StorageMod::ArrayController::ATTR_NAME_IO_BYPASS_SUPPORTED,
                                 Interface::StorageMod::ArrayController::ATTR_VALUE_IO_BYPASS_SUPPORTED_TRUE) &&
                             isSolidState(interface);
    PhysicalDriveMap dataDrives(access);
    dataDrives |= drives;
    const PhysicalDriveMap empty(access);
    array = DevicePtr(new Schema::Array(number, LogicalDriveMap(access), dataDrives, empty, empty, empty, empty,
                                        Schema::Array::LogicalDriveRecords(),
                                        Schema::Array::SPARE_REBUILD_MODE_DEDICATED, accelerated ? 1 : 0));
    result.publishAttribute(Core::AttributePair(
        Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER,
        Core::AttributeValue(array->getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER))));
    return result;
}

}  // namespace Operations
