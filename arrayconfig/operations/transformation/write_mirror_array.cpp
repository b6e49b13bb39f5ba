#include "operations/transformation/write_mirror_array.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_events.h"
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
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace Transformation;

// Values of the temporary logical drive and the join the controller defines.
constexpr std::uint8_t TEMPORARY_DISTRIBUTION_MODE = LogicalDriveConfigValues::DISTRIBUTION_STRIPED;
constexpr std::uint16_t TEMPORARY_CPC_PORT = LogicalDriveConfigValues::CPC_PORT;
constexpr std::uint8_t TEMPORARY_PARITY_SHIFT = LogicalDriveConfigValues::PARITY_SHIFT_DEFAULT;
constexpr std::uint16_t FAULT_TOLERANCE_RAID_0 = 0;
constexpr std::uint16_t FAULT_TOLERANCE_MIRRORED = 2;
constexpr std::uint8_t BIOS_DISABLE_HIDDEN = 2;
constexpr std::uint8_t MIRROR_ARRAY_BREAK_UP_JOIN = 2;
constexpr std::uint16_t MIRROR_ARRAY_BLOCK_BYTES = LogicalDriveConfigValues::BLOCK_BYTES;

DeviceList mirrorArrayLogicalDrivesOf(const DevicePtr& array)
{
    return findAll(array, QorlDevice::ATTR_NAME_TYPE,
                   Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
}

void mirrorArrayTests(Core::FilterReturn& result, const DevicePtr& array, WriteMirrorArray& operation)
{
    applyShared<FilterIsDataLogicalDevice>(result, array, false);
    applyShared<FilterIsNotCaching>(result, array);
    applyShared<FilterControllerStatus>(result, array);
    if (result.isAvailable()) {
        auto* device = dynamic_cast<Schema::Array*>(array.get());
        if (device == nullptr || device->getLogicalDriveMap().empty())
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
    }
    if (result.isAvailable()) {
        if (!array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) &&
            !array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        // An initialising logical drive is the more telling reason.
        if (array->hasAttributeWithValue(
                Interface::StorageMod::Array::ATTR_NAME_STATUS,
                Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE))
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
    }
    for (const DevicePtr& drive : mirrorArrayLogicalDrivesOf(array)) {
        if (!result.isAvailable())
            break;
        if (!drive->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
        else if (!drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                               Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0);
    }
    if (result.isAvailable()) {
        Core::FilterReturn inPlace, remirror;
        // The in-place way's reason is the one reported when neither way is
        // possible.
        if (!operation.canExpandExisting(array, inPlace) && !operation.canTempRemirror(array, remirror))
            result = inPlace;
    }
    if (result.isAvailable())
        requireCapabilities(result, operation.buildCapabilities(array));
}

// Sorted by data offset as a 32-bit number; equal offsets keep search order.
DeviceList byDataOffset(const DevicePtr& array)
{
    DeviceList drives = mirrorArrayLogicalDrivesOf(array);
    drives.sort([](const DevicePtr& a, const DevicePtr& b) {
        return numberOf<std::uint32_t>(*a, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET) <
               numberOf<std::uint32_t>(*b, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET);
    });
    return drives;
}

// Writes the drive set as the block's drive assignment map. The extended
// form lies where the controller's own offset field says; a set that would
// run past the block is refused rather than written over what follows it.
bool writeAssignment(const BMICDevice& access, Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& block, const DriveMap& drives)
{
    DriveMaps::AssignedDrives map(drives, access);
    if (!map.writeTo(block))
        return false;
    block->dwDriveAssignmentMap = 0;
    return true;
}

}  // namespace

Core::FilterReturn FilterReMirrorFromOfflineLDSupported::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const DeviceList controllers = owningArrayControllers(device, result);
    if (!controllers.empty())
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_JOIN_SPLIT_NOT_SUPPORTED);
    for (const DevicePtr& found : controllers) {
        const auto* controller = dynamic_cast<const Schema::ArrayController*>(found.get());
        if (controller != nullptr && controller->isMirrorGroupInfoSupported()) {
            result.setAvailable(true);
            result.unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
            break;
        }
    }
    return result;
}

WriteMirrorArray::WriteMirrorArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteMirrorArray::~WriteMirrorArray() = default;

Common::string WriteMirrorArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_MIRROR_ARRAY;
}

int WriteMirrorArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteMirrorArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteMirrorArray>(this, &mirrorArrayTests));
}

bool WriteMirrorArray::canExpandExisting(const DevicePtr& array, Core::FilterReturn& result) const
{
    applyShared<FilterTransformationCapable>(result, array);
    applyShared<FilterCacheStatus>(result, array);
    return result.isAvailable();
}

bool WriteMirrorArray::canTempRemirror(const DevicePtr& array, Core::FilterReturn& result) const
{
    FilterReMirrorFromOfflineLDSupported supported;
    result = supported.evaluate(array);
    if (result.isAvailable()) {
        const DevicePtr owner = findOwningController(array);
        const auto* access = dynamic_cast<const BMICDevice*>(owner.get());
        const std::size_t count = findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)
                                      .size();
        // The temporary logical drive needs one free number.
        if (access == nullptr || count >= access->maxLogicalDrives())
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED);
    }
    return result.isAvailable();
}

Common::shared_ptr<Core::Capability> WriteMirrorArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr owner = findOwningController(device);
    if (array == nullptr || !owner)
        return root;
    const DevicePtr controller = arrayControllerOf(device);
    const bool predictive =
        controller && controller->hasPrivateAttributeWithValue(
                          Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                          Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    Capability typeClass = newClass(Interface::ConfigMod::Array::ATTR_NAME_MIRROR_TYPE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                    QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    Capability driveClass = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                     QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                     QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                     QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    const std::uint64_t dataDrives = array->getDataDriveMap().count();
    const std::uint64_t needed =
        numberOf<std::uint64_t>(*device, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    std::uint64_t eligible = 0;
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
        if (!drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) ||
            !(drive->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) ==
              device->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE)))
            continue;
        // Failed drives are left out too: they could never hold the copy.
        if (isUnusableDrive(*drive, predictive) ||
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) < needed)
            continue;
        driveClass->publishCapability(
            newInstance(drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), false, false));
        ++eligible;
    }
    if (eligible < dataDrives) {
        setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE);
        return root;
    }
    Core::FilterReturn inPlace, remirror;
    const bool expand = canExpandExisting(device, inPlace);
    const bool temporary = canTempRemirror(device, remirror);
    if (expand)
        typeClass->publishCapability(
            newInstance(Interface::StorageMod::ArrayController::ATTR_VALUE_MIRROR_TYPE_EXPAND_EXISTING, true, false));
    if (temporary)
        typeClass->publishCapability(
            newInstance(Interface::StorageMod::ArrayController::ATTR_VALUE_MIRROR_TYPE_TEMP_REMIRROR, !expand, false));
    driveClass->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                            Core::AttributeValue(unsignedText(dataDrives))));
    driveClass->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM,
                            Core::AttributeValue(unsignedText(dataDrives))));
    root->publishCapability(typeClass);
    root->publishCapability(driveClass);
    return root;
}

Core::OperationReturn WriteMirrorArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(QorlDevice::ATTR_NAME_UNIQUE_ID))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!hasArgument(Interface::ConfigMod::Array::ATTR_NAME_MIRROR_TYPE))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::Array::ATTR_NAME_MIRROR_TYPE);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = findOwningController(self);
    const bool inPlace = getArgumentString(Interface::ConfigMod::Array::ATTR_NAME_MIRROR_TYPE) ==
                         Interface::StorageMod::ArrayController::ATTR_VALUE_MIRROR_TYPE_EXPAND_EXISTING;
    const bool alignmentOn = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;
    std::uint32_t alignment =
        alignmentOn ? numberOf<std::uint32_t>(array, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE)
                    : MIRROR_ARRAY_BLOCK_BYTES;
    PhysicalDriveMap chosen(array);
    const Common::list<Common::string> ids = argumentValues(*this, QorlDevice::ATTR_NAME_UNIQUE_ID);
    for (const Common::string& id : ids) {
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(findById(owner, id).get());
        if (drive == nullptr) {
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
            continue;
        }
        if (alignmentOn)
            alignment = Common::leastCommonMultiple(
                numberOf<std::uint32_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE),
                alignment);
        chosen.set(drive->getDriveIndex());
    }
    const std::uint64_t dataDrives = array.getDataDriveMap().count();
    if (result.isSuccess() && chosen.count() != dataDrives)
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    // The drives are resolved without regard to their use: another array's
    // data drive, a failed drive or one too small would take the copy. Only
    // drives the capabilities offer go on.
    if (result.isSuccess() &&
        !drivesOffered(childClass(buildCapabilities(self), QorlDevice::ATTR_NAME_UNIQUE_ID), ids))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!result.isSuccess())
        return result;
    const DeviceList order = byDataOffset(self);
    if (!inPlace)
        return remirror(array, order, chosen);
    const Common::string level = chosen.count() == 1 ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1
                                                     : Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10;
    return commitChange(self, [&](VirtualArray& staged) {
        staged.addDrives(chosen, false, alignment);
        for (const DevicePtr& drive : order)
            staged.migrateLogicalDrive(
                numberOf<std::int16_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER), level, 0,
                numberOf<std::uint16_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE),
                Common::string(), Common::string());
    });
}

Core::OperationReturn WriteMirrorArray::remirror(Schema::Array& array, const DeviceList& order, const DriveMap& chosen)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr owner = findOwningController(array.getSharedThis());
    BMICDevice& access = array;
    LogicalDriveMap inUse(access);
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        inUse.set(Schema::LogicalDrive::getDriveNumber(*drive));
    std::uint16_t temporary = 0;
    while (temporary < inUse.entryCount() && inUse.isSet(temporary))
        ++temporary;
    PhysicalDriveMap both(access);
    both |= array.getDataDriveMap();
    both |= chosen;
    const bool hasDriveCount =
        owner && owner->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT);
    const std::uint16_t driveCount =
        owner ? numberOf<std::uint16_t>(*owner, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT)
              : 0;

    for (const DevicePtr& drive : order) {
        const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*drive);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> current(number);
        if (!sendCommandPublishStatus(current, access, result))
            break;
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> slot(temporary);
        if (!sendCommandPublishStatus(slot, access, result))
            break;
        // The join gives the number back; a number found taken means it did
        // not, and the copy would overwrite another logical drive.
        if (slot.payload()->wAssignedDrives != 0) {
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            break;
        }
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> copy = slot.m_payload;
        const LOGICAL_DRIVE_CONFIG& source = *current.payload();
        copy->bDataDistributionMode = TEMPORARY_DISTRIBUTION_MODE;
        copy->wCPCPort = TEMPORARY_CPC_PORT;
        copy->bParityShiftFactor = TEMPORARY_PARITY_SHIFT;
        copy->bParityDistributionMode = 0;
        copy->bDriveTypeMixFlag = 0;
        Schema::LogicalDrive::stampConfigTime(copy->dwSignature);
        if (hasDriveCount)
            copy->wPhysicalDrives = driveCount;
        copy->wBlockSize = MIRROR_ARRAY_BLOCK_BYTES;
        copy->wFaultToleranceMode = FAULT_TOLERANCE_RAID_0;
        copy->wDistribution = source.wDistribution;
        if (!writeAssignment(access, copy, chosen)) {
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            break;
        }
        copy->wAssignedDrives = static_cast<std::uint16_t>(chosen.count());
        Schema::LogicalDrive::writeDataOffset(
            drive, *copy, numberOf<std::uint64_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET));
        copy->wOS = source.wOS;
        copy->qwBigBlocksInLogicalDrive = source.qwBigBlocksInLogicalDrive;
        copy->logicalDriveParamTable = source.logicalDriveParamTable;
        copy->bBIOSDisableFlag = static_cast<std::uint8_t>(copy->bBIOSDisableFlag | BIOS_DISABLE_HIDDEN);
        std::memcpy(&copy->bConfigModMajorVer, &source.bConfigModMajorVer,
                    &source.bLogicalDriveAlignment + 1 - &source.bConfigModMajorVer);
        std::memcpy(copy->bScratchPad, source.bScratchPad, sizeof source.bScratchPad);
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> create(copy, temporary);
        if (!sendCommandPublishStatus(create, access, result))
            break;

        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> joined = current.m_payload;
        joined->wOtherVolumeDriveNumber = temporary;
        joined->wFaultToleranceMode = FAULT_TOLERANCE_MIRRORED;
        joined->wAssignedDrives = static_cast<std::uint16_t>(both.count());
        if (!writeAssignment(access, joined, both)) {
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            break;
        }
        joined->bBreakUpFlags = MIRROR_ARRAY_BREAK_UP_JOIN;
        joined->dwOtherVolumeSignature = 0;
        SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> join(joined, number);
        if (sendCommandPublishStatus(join, access, result))
            continue;
        // The copy was never joined: it is retired again, whatever that
        // answers; the join's failure is the one reported.
        Core::OperationReturn undo(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> again(temporary);
        if (sendCommandPublishStatus(again, access, undo)) {
            Common::copy_ptr<LOGICAL_DRIVE_CONFIG> retired = again.m_payload;
            retired->wAssignedDrives = 0;
            SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> retire(retired, temporary);
            sendCommandPublishStatus(retire, access, undo);
        }
        break;
    }
    return result;
}

}  // namespace Operations
