/*
 * Holds the shared groundwork for splitting mirrored arrays and joining them again. The require
 * functions narrow a filter result that the caller passes through them, keeping an earlier
 * refusal. The pair tests decide which logical drives of two arrays belong together, by crossed
 * signatures, RAID level, size and layout. For a join, joinedDriveMap merges the data drives of
 * both arrays, and writeJoinFields puts that map and the new fault tolerance into a configuration
 * block, which the caller still has to send. The rest sorts devices, looks them up and builds
 * capability entries.
 */
#include "operations/split_mirror/split_mirror_support.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "commands/drive_map_instances.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

void sortDevicesByNumericAttribute(Common::list<Common::shared_ptr<Core::Device>>::iterator first,
                                   Common::list<Common::shared_ptr<Core::Device>>::iterator last,
                                   const NumericAttributeOrder& order)
{
    // The slots point at the list's own elements, which gives indexed access to a list. Sorting
    // exchanges the device pointers held in the elements and leaves the nodes in place, so the
    // caller's iterators stay valid.
    std::vector<Common::shared_ptr<Core::Device>*> slots;
    for (auto it = first; it != last; ++it)
        slots.push_back(&*it);
    const std::size_t count = slots.size();
    if (count < 2)
        return;
    const auto key = [&](const Common::shared_ptr<Core::Device>& device) {
        // The text is parsed as signed and then compared as unsigned, so a negative value sorts
        // above every non-negative one: -1 becomes 4294967295.
        return static_cast<std::uint32_t>(Common::parseNumber<std::int32_t>(device->getValueString(order.attributeName)));
    };
    // Each pass moves the element that belongs last to the end of the range, so the next pass can
    // stop one earlier. Ascending, 30, 10, 20 becomes 10, 20, 30 in the first pass, and the second
    // compares just 10 and 20.
    for (std::size_t pass = count; pass >= 2; --pass)
        for (std::size_t i = 0; i + 1 < pass; ++i) {
            const std::uint32_t x = key(*slots[i]);
            const std::uint32_t y = key(*slots[i + 1]);
            // Neighbours stay put only when strictly in order, so equal keys are exchanged too.
            // Callers must not count on equal devices keeping their original order; three with the
            // same key come out reversed. The number of passes is fixed, so these exchanges cannot
            // loop forever.
            const bool keep = order.descending == 0 ? x < y : y < x;
            if (!keep) {
                const Common::shared_ptr<Core::Device> moved = *slots[i];
                *slots[i] = *slots[i + 1];
                *slots[i + 1] = moved;
            }
        }
}

namespace SplitMirror {

DeviceList logicalDrivesOf(const DevicePtr& array)
{
    return findAll(array, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                   StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
}

// Orders the drives by where their data starts. The direction is not set here and so is whatever
// NumericAttributeOrder starts with.
DeviceList sortedLogicalDrives(const DevicePtr& array)
{
    DeviceList drives = logicalDrivesOf(array);
    NumericAttributeOrder order;
    order.attributeName = StorageLogicalDrive::ATTR_NAME_DATA_OFFSET;
    sortDevicesByNumericAttribute(drives.begin(), drives.end(), order);
    return drives;
}

// Looks for one value among all those given for the argument, so it also serves arguments that
// carry several values. An argument without values answers false.
bool hasArgument(const Core::DeviceOperation& operation, const char* name, const char* value)
{
    for (const Common::string& text : argumentValues(operation, name))
        if (text == value)
            return true;
    return false;
}

Core::OperationReturn failed(const char* reason)
{
    Core::OperationReturn result(StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED);
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                                                Core::AttributeValue(reason)));
    return result;
}

bool isTwoWayMirror(const Core::Device& logicalDrive)
{
    return logicalDrive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                              StorageLogicalDrive::ATTR_VALUE_RAID_1) ||
           logicalDrive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                              StorageLogicalDrive::ATTR_VALUE_RAID_10);
}

// These levels are not counted by isTwoWayMirror, so the join checks below, which accept RAID 0
// and two-way mirrors, turn a three-way mirror away.
bool isThreeWayMirror(const Core::Device& logicalDrive)
{
    return logicalDrive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                              StorageLogicalDrive::ATTR_VALUE_RAID_1ADM) ||
           logicalDrive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                              StorageLogicalDrive::ATTR_VALUE_RAID_10ADM);
}

void requireArrayStatus(Core::FilterReturn& result, const Core::Device& array)
{
    // A reason set by an earlier check is kept, which lets callers chain several requirements on
    // one result.
    if (!result.isAvailable())
        return;
    // An array whose spare is too small passes as well as one that is OK.
    if (!array.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                     Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) &&
        !array.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                     Interface::StorageMod::Array::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
    // An initializing status is neither of the two accepted above, so this runs second to set the
    // more exact reason last.
    if (array.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                    Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
}

void requireJoinableLogicalDrives(Core::FilterReturn& result, const DevicePtr& array, const DevicePtr& owner)
{
    // Without an owner, n-way mirroring counts as unsupported and RAID 0 is the one level
    // accepted.
    const bool nWay = owner && owner->hasPrivateAttributeWithValue(
                                   Interface::ConfigMod::Array::ATTR_NAME_NWAY_MIRRORING_SUPPORTED,
                                   Interface::ConfigMod::Array::ATTR_VALUE_NWAY_MIRRORING_SUPPORTED_TRUE);
    for (const DevicePtr& drive : logicalDrivesOf(array)) {
        // Tested before each drive, so the loop ends after the first refusal and the reason
        // belongs to the first unsuitable drive. An array without logical drives leaves the result
        // as it came.
        if (!result.isAvailable())
            return;
        // Status is judged before the level. A healthy RAID 1 drive passes when the owner supports
        // n-way mirroring and is refused as not RAID 0 otherwise.
        if (!drive->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
        else if (!drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                               StorageLogicalDrive::ATTR_VALUE_RAID_0) &&
                 (!nWay || !isTwoWayMirror(*drive)))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0);
    }
}

// The signatures must cross in both directions: a drive with own 11 and other 22 matches one with
// own 22 and other 11. If just one side names the other, the two do not match.
bool signaturesMatch(const Core::Device& a, const Core::Device& b)
{
    return a.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE) ==
               b.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER) &&
           a.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER) ==
               b.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE);
}

// Keeps the input order and drops a drive only when its other half is in the same list. A half
// whose partner lies elsewhere is therefore returned as unsplit.
DeviceList unsplitLogicalDrives(const DeviceList& logicalDrives)
{
    DeviceList unsplit;
    for (const DevicePtr& drive : logicalDrives) {
        // A logical drive never split names no other half.
        const Common::string other = drive->getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER);
        bool half = false;
        // The guard keeps drives that name no other half from being paired with each other on
        // equal blank values. The pointer test below stops a drive from being taken as its own
        // partner.
        if (!other.empty() && other != "0")
            for (const DevicePtr& partner : logicalDrives)
                half = half || (partner.get() != drive.get() && signaturesMatch(*drive, *partner));
        if (!half)
            unsplit.push_back(drive);
    }
    return unsplit;
}

bool isCompatibleMirrorPair(const DevicePtr&, const DevicePtr& a, const DevicePtr& b)
{
    const bool a0 = a->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                             StorageLogicalDrive::ATTR_VALUE_RAID_0);
    const bool b0 = b->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_RAID,
                                             StorageLogicalDrive::ATTR_VALUE_RAID_0);
    const bool a1 = isTwoWayMirror(*a);
    const bool b1 = isTwoWayMirror(*b);
    // Two RAID 0 sides fit, and so does RAID 0 with a two-way mirror, in either order. Two
    // mirrored sides do not, since joining them would make four copies.
    const bool levels = (a0 && (b0 || b1)) || (a1 && b0);
    // A mirrored side counts its data twice.
    const std::uint64_t aBlocks = Common::toNumber<std::uint64_t>(a->getValueString(
                                      Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS)) >>
                                  (a1 ? 1 : 0);
    // Halving the mirrored side makes the sizes comparable: a RAID 1 side of 2000 total blocks
    // fits a RAID 0 side of 1000.
    const std::uint64_t bBlocks = Common::toNumber<std::uint64_t>(b->getValueString(
                                      Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS)) >>
                                  (b1 ? 1 : 0);
    return levels && aBlocks == bBlocks;
}

// Stricter than isCompatibleMirrorPair: the two must also name each other, both be OK and share
// the same layout.
bool isMatchingPair(const DevicePtr& owner, const DevicePtr& a, const DevicePtr& b)
{
    if (!signaturesMatch(*a, *b))
        return false;
    if (!a->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                  Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) ||
        !b->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                  Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) ||
        !isCompatibleMirrorPair(owner, a, b))
        return false;
    for (const char* name : {StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE,
                             StorageLogicalDrive::ATTR_NAME_SECTORS,
                             StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                             StorageLogicalDrive::ATTR_NAME_DATA_OFFSET})
        if (!a->hasAttribute(name) || !b->hasAttribute(name) || a->getValueString(name) != b->getValueString(name))
            return false;
    return true;
}

PhysicalDriveMap joinedDriveMap(Schema::Array& array, Schema::Array& partner)
{
    // The map is built from the first array and then emptied, so its final content comes from the
    // two data drive maps alone. A drive found in both would be counted once, and {0,1} with {2,3}
    // gives four drives.
    PhysicalDriveMap joined(array);
    joined.clear();
    joined |= array.getDataDriveMap();
    joined |= partner.getDataDriveMap();
    return joined;
}

bool writeJoinFields(Schema::Array& access, Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& block, const DriveMap& joined,
                     bool mirroredHalf, std::uint8_t breakUpFlags, std::uint16_t otherNumber)
{
    // The map goes where the controller's block says; one that would run past
    // the block is refused, not written over what follows it.
    DriveMaps::AssignedDrives map(joined, access);
    // This comes before the other fields are set, so a refused map leaves them as they were. On
    // false the caller must not send the block.
    if (!map.writeTo(block))
        return false;
    LOGICAL_DRIVE_CONFIG& config = *block;
    const std::uint64_t drives = joined.count();
    config.wAssignedDrives = static_cast<std::uint16_t>(drives);
    // The flag says that one side is already a two-way mirror, so adding the RAID 0 side makes
    // three copies of the data.
    config.wFaultToleranceMode = mirroredHalf ? FAULT_TOLERANCE_TRIPLE_MIRROR : FAULT_TOLERANCE_MIRROR;
    if (mirroredHalf)
        config.wDrivesConsumedForFaultTolerance = static_cast<std::uint16_t>(drives * 2 / 3);
    config.bBreakUpFlags = breakUpFlags;
    // The joined volume no longer refers to a separate half by signature.
    config.dwOtherVolumeSignature = 0;
    config.wOtherVolumeDriveNumber = otherNumber;
    return true;
}

Common::string physicalDriveUniqueId(const DevicePtr& controller, std::uint16_t index)
{
    // A 16-bit index has at most five digits, so eight bytes are enough.
    char text[8];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(index));
    for (const DevicePtr& drive : findAll(controller, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (drive->getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER) == text)
            return drive->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID);
    return Common::string();
}

// The values are always a closed, absolute set here; the caller chooses the cardinality, so an
// argument may take several values.
Capability newClass(const char* name, const char* instanceType, const char* cardinality)
{
    return Capability(new CapabilityClass(
        Core::AttributeValue(name), Core::AttributeValue(instanceType), Core::AttributeValue(cardinality),
        Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE),
        Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

Capability newInstance(const Common::string& value, bool isDefault)
{
    // The last flag is fixed at false: these instances never mark a current value.
    return Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, false));
}

}  // namespace SplitMirror
}  // namespace Operations
