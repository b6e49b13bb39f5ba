#include "operations/creation/write_configure_unassigned_physical_drive.h"

#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation_support.h"
#include "schema/filters/creation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using Creation::DeviceList;
using Creation::DevicePtr;

// The largest parity array the passes build; more drives make a second one.
constexpr std::size_t MAX_RAID5_DRIVES = 15;

std::uint64_t totalBlocks(const DevicePtr& drive)
{
    std::int64_t value = 0;
    StringUtils::toInt64(value, drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS));
    return static_cast<std::uint64_t>(value);
}

// Largest first; equal neighbours are exchanged too, as the passes take the
// drives of one size in the reverse of their listed order.
void sortBySizeDescending(DeviceList& drives)
{
    for (std::size_t k = drives.size(); k > 1; --k) {
        auto front = drives.begin();
        for (std::size_t i = 0; i + 1 < k; ++i) {
            auto next = front;
            ++next;
            if (totalBlocks(*front) <= totalBlocks(*next))
                std::swap(*front, *next);
            front = next;
        }
    }
}

Capability childNamed(const Capability& node, const char* attributeName)
{
    if (!node)
        return node;
    Core::CapabilityFinder finder(node);
    finder.addCriterion(Core::AttributePair(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                                            Core::AttributeValue(attributeName)));
    return finder.findFirst();
}

DeviceList collectCandidateDrives(const DevicePtr& controller, Core::Device& device)
{
    DeviceList candidates;
    const Common::shared_ptr<Core::DeviceOperation> create =
        device.getOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY);
    const Capability tree = create ? create->buildCapabilities(device.getSharedThis()) : Capability();
    const Capability interfaces = childNamed(tree, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE);
    if (!interfaces || interfaces->childrenBegin() == interfaces->childrenEnd())
        return candidates;
    const Capability ids = childNamed(*interfaces->childrenBegin(), QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!ids)
        return candidates;
    for (auto id = ids->childrenBegin(); id != ids->childrenEnd(); ++id) {
        Core::DeviceFinder finder(controller);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_UNIQUE_ID,
            Core::AttributeValue((*id)->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID))));
        DeviceList found;
        finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
        for (const DevicePtr& drive : found)
            candidates.push_back(drive);
    }
    sortBySizeDescending(candidates);
    DeviceList equal;
    for (const DevicePtr& drive : candidates)
        if (drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) ==
            candidates.front()->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS))
            equal.push_back(drive);
    return equal;
}

Core::OperationReturn createArrayWithSpares(Core::Device& device, const DeviceList& data, const DeviceList& spares)
{
    const Common::shared_ptr<Core::DeviceOperation> create =
        device.getOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY);
    for (const DevicePtr& drive : data)
        Creation::setApplyArgument(create, QorlDevice::ATTR_NAME_UNIQUE_ID,
                                   drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID));
    Core::OperationReturn result = device.performOperation(create);
    if (!result.isSuccess() || spares.empty())
        return result;
    Core::DeviceFinder finder(device.getSharedThis());
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    finder.addCriterion(Core::AttributePair(
        Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER,
        Core::AttributeValue(result.getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER))));
    const DevicePtr array = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    if (!array || !Creation::readAgain(array) ||
        !array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE))
        return Creation::failureResult();
    const Common::shared_ptr<Core::DeviceOperation> manage =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE);
    for (const DevicePtr& drive : spares)
        Creation::setApplyArgument(manage, QorlDevice::ATTR_NAME_UNIQUE_ID,
                                   drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID));
    return array->performOperation(manage);
}

void publishRaidChoice(Core::Capability& raidClass, int groupSize, int spareBase, int minimum, const char* raid,
                       const char* defaultRaid)
{
    if (minimum > groupSize)
        return;
    Capability instance(new CapabilityInstance(Core::AttributeValue(raid), Common::string(raid) == defaultRaid, false));
    raidClass.publishCapability(instance);
    if (groupSize - spareBase < minimum)
        return;
    Capability spare(
        new CapabilityClass(Core::AttributeValue(Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    spare->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_ASSIGN_SPARE_TRUE), true, false)));
    spare->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_ASSIGN_SPARE_FALSE), false, false)));
    instance->publishCapability(spare);
}

}  // namespace

WriteConfigureUnassignedPhysicalDrive::WriteConfigureUnassignedPhysicalDrive()
    : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteConfigureUnassignedPhysicalDrive::~WriteConfigureUnassignedPhysicalDrive() = default;

Common::string WriteConfigureUnassignedPhysicalDrive::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE);
}

int WriteConfigureUnassignedPhysicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteConfigureUnassignedPhysicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FilterConfigureUnassignedPhysicalDrive());
}

std::uint8_t WriteConfigureUnassignedPhysicalDrive::minimumDrivesForRaid(const Common::string& raid)
{
    if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_1)
        return 2;
    if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_10 || raid == StorageLogicalDrive::ATTR_VALUE_RAID_6)
        return 4;
    if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_1E || raid == StorageLogicalDrive::ATTR_VALUE_RAID_5)
        return 3;
    if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_50 || raid == StorageLogicalDrive::ATTR_VALUE_RAID_51)
        return 6;
    if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_60 || raid == StorageLogicalDrive::ATTR_VALUE_RAID_61)
        return 8;
    return 1;
}

void WriteConfigureUnassignedPhysicalDrive::splitDataAndSpareDrives(const DevicePtr& controller,
                                                                    const DeviceList& candidates,
                                                                    const Common::string& raid, bool assignSpare,
                                                                    DeviceList& data, DeviceList& spares)
{
    data = candidates;
    spares.clear();
    const std::size_t minimum = minimumDrivesForRaid(raid);
    if (assignSpare && data.size() > 2 && raid != StorageLogicalDrive::ATTR_VALUE_RAID_0) {
        const Common::string interface =
            data.front()->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE);
        const std::uint64_t size = totalBlocks(data.front());
        for (const DevicePtr& drive :
             Creation::findAllOfType(controller, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
            if (drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                             Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE) &&
                drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) == interface &&
                totalBlocks(drive) >= size)
                spares.push_back(drive);
        if (spares.empty() && data.size() > minimum) {
            spares.push_back(data.front());
            data.pop_front();
        }
    }
    if (data.size() <= minimum)
        return;
    if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_1) {
        while (data.size() > 2)
            data.pop_back();
    } else if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_10) {
        if (data.size() % 2 != 0)
            data.pop_back();
    } else if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_1E) {
        if (data.size() % 2 == 0)
            data.pop_back();
    } else if (raid == StorageLogicalDrive::ATTR_VALUE_RAID_5) {
        while (data.size() > MAX_RAID5_DRIVES)
            data.pop_back();
    }
}

Core::OperationReturn WriteConfigureUnassignedPhysicalDrive::visit(Schema::StorageSystem& device)
{
    return execute(device);
}

Core::OperationReturn WriteConfigureUnassignedPhysicalDrive::visit(Schema::ArrayController& device)
{
    return execute(device);
}

Core::OperationReturn WriteConfigureUnassignedPhysicalDrive::execute(Core::Device& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::string raid = getArgumentString(StorageLogicalDrive::ATTR_NAME_RAID);
    const bool assignSpare = getArgumentString(Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE) ==
                             Interface::StorageMod::ArrayController::ATTR_VALUE_ASSIGN_SPARE_TRUE;
    const DevicePtr controller = findOwningController(device.getSharedThis());
    if (!controller)
        return Creation::failureResult();
    while (result.isSuccess() &&
           device.hasOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY)) {
        DeviceList data;
        DeviceList spares;
        splitDataAndSpareDrives(controller, collectCandidateDrives(controller, device), raid, assignSpare, data, spares);
        result = createArrayWithSpares(device, data, spares);
        if (result.isSuccess() && !Creation::readAgain(controller))
            result = Creation::failureResult();
    }
    return result;
}

Common::shared_ptr<Core::Capability> WriteConfigureUnassignedPhysicalDrive::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    Capability raidClass(
        new CapabilityClass(Core::AttributeValue(StorageLogicalDrive::ATTR_NAME_RAID),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    root->publishCapability(raidClass);
    const DevicePtr controller = device ? findOwningController(device) : device;
    if (!controller)
        return root;
    DeviceList drives;
    for (const DevicePtr& drive :
         Creation::findAllOfType(controller, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                         Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
            drives.push_back(drive);
    // The largest group of drives of one interface and one size.
    int group = 0;
    for (const DevicePtr& drive : drives) {
        int same = 0;
        for (const DevicePtr& other : drives)
            if (other->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) ==
                    drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) &&
                other->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) ==
                    drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS))
                ++same;
        group = std::max(group, same);
    }
    group = std::min(group, 255);
    const DevicePtr arrayController = Creation::arrayControllerOf(controller);
    const auto* ac = dynamic_cast<const Schema::ArrayController*>(arrayController.get());
    // Without an array controller neither RAID 5 nor RAID 6 can be offered.
    const bool raid5 = ac != nullptr && ac->isRAID5Allowed();
    const bool adg =
        ac != nullptr &&
        (ac->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_IS_ADG_SUPPORTED,
                                   Interface::StorageMod::ArrayController::ATTR_VALUE_IS_ADG_SUPPORTED_TRUE) ||
         ac->hasPrivateAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_IS_ADG_SUPPORTED,
                                          Interface::StorageMod::ArrayController::ATTR_VALUE_IS_ADG_SUPPORTED_TRUE));
    const char* defaultRaid = StorageLogicalDrive::ATTR_VALUE_RAID_0;
    if (group == 2)
        defaultRaid = StorageLogicalDrive::ATTR_VALUE_RAID_1;
    else if (group == 3)
        defaultRaid = raid5 ? StorageLogicalDrive::ATTR_VALUE_RAID_5
                            : StorageLogicalDrive::ATTR_VALUE_RAID_1;
    else if (group >= 4)
        defaultRaid = !raid5 ? StorageLogicalDrive::ATTR_VALUE_RAID_10
                      : adg  ? StorageLogicalDrive::ATTR_VALUE_RAID_6
                             : StorageLogicalDrive::ATTR_VALUE_RAID_5;
    publishRaidChoice(*raidClass, group, group, 1, StorageLogicalDrive::ATTR_VALUE_RAID_0, defaultRaid);
    publishRaidChoice(*raidClass, group, 1, 2, StorageLogicalDrive::ATTR_VALUE_RAID_1, defaultRaid);
    publishRaidChoice(*raidClass, group, 1, 4, StorageLogicalDrive::ATTR_VALUE_RAID_10, defaultRaid);
    if (raid5)
        publishRaidChoice(*raidClass, group, 1, 3, StorageLogicalDrive::ATTR_VALUE_RAID_5, defaultRaid);
    if (raid5 && adg)
        publishRaidChoice(*raidClass, group, 1, 4, StorageLogicalDrive::ATTR_VALUE_RAID_6, defaultRaid);
    return root;
}

}  // namespace Operations
