// What the split, join and split-mirror backup operations share: the order in which the halves of two arrays pair up,
// the test that two logical drives are the halves of one former mirror, the drive map of a joined pair and the fields a
// join request carries.
#ifndef ARRAYCONFIG_OPERATIONS_SPLIT_MIRROR_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_SPLIT_MIRROR_SUPPORT_H

#include <cstdint>

#include "commands/drive_maps.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/operation_return.h"
#include "operations/transformation_support.h"
#include "schema/array.h"

namespace Operations {

// The attribute a list of devices is ordered by, and its direction.
struct NumericAttributeOrder {
    Common::string attributeName;
    std::int32_t descending = 0;
};

// Orders the devices from `first` up to `last` by the attribute, read as a
// 32-bit number and compared unsigned, with the passes of a bubble sort in
// which equal neighbours change places too.
void sortDevicesByNumericAttribute(Common::list<Common::shared_ptr<Core::Device>>::iterator first,
                                   Common::list<Common::shared_ptr<Core::Device>>::iterator last,
                                   const NumericAttributeOrder& order);

namespace SplitMirror {

using DevicePtr = Common::shared_ptr<Core::Device>;
using DeviceList = Common::list<DevicePtr>;
using Capability = Common::shared_ptr<Core::Capability>;

// Fault-tolerance codes of the configuration block.
constexpr std::uint16_t FAULT_TOLERANCE_NONE = 0;
constexpr std::uint16_t FAULT_TOLERANCE_MIRROR = 2;
constexpr std::uint16_t FAULT_TOLERANCE_TRIPLE_MIRROR = 6;
// Bit value 2 of bBIOSDisableFlag hides a volume from the host; bit value 2
// of bLogicalDriveProperty marks a split-off backup.
constexpr std::uint8_t VOLUME_HIDDEN = 0x02;
constexpr std::uint8_t BACKUP_MARK = 0x02;
// bBreakUpFlags of the join-split command.
constexpr std::uint8_t BREAK_UP_SPLIT = 0x01;
constexpr std::uint8_t BREAK_UP_JOIN = 0x02;
constexpr std::uint8_t BREAK_UP_ROLLBACK = 0x0E;
// The controller stamps blocks of this configuration version with alignment.
constexpr std::uint8_t ALIGNED_CONFIGURATION_VERSION = 15;

using Transformation::argumentValues;
using Transformation::findAll;
using Transformation::findById;
using Transformation::setArgumentStatus;
DeviceList logicalDrivesOf(const DevicePtr& array);
// The logical drives in pair order: ascending data offset.
DeviceList sortedLogicalDrives(const DevicePtr& array);
bool hasArgument(const Core::DeviceOperation& operation, const char* name, const char* value);
// A failure the operation finds for itself, with its reason.
Core::OperationReturn failed(const char* reason);

bool isTwoWayMirror(const Core::Device& logicalDrive);
bool isThreeWayMirror(const Core::Device& logicalDrive);

// The array's status test of every split-mirror filter: OK or spares too
// small; an initialising logical drive is the reason that counts.
void requireArrayStatus(Core::FilterReturn& result, const Core::Device& array);
// Each logical drive is OK and a half that can be joined: RAID 0, or RAID 1
// or 1+0 where the controller mirrors n ways.
void requireJoinableLogicalDrives(Core::FilterReturn& result, const DevicePtr& array, const DevicePtr& owner);

// Each half names the other's signature.
bool signaturesMatch(const Core::Device& a, const Core::Device& b);
// The logical drives of the list that are no half of a split whose other half
// is in the list too. A split cut short by a refused command leaves the
// logical drives split before it in their array, both halves side by side
// with those still mirrored: a split of that array again splits only these.
DeviceList unsplitLogicalDrives(const DeviceList& logicalDrives);
// The levels and sizes of two halves fit one mirror: RAID 0 with RAID 0, 1
// or 1+0; a mirrored side holds its data twice.
bool isCompatibleMirrorPair(const DevicePtr& owner, const DevicePtr& a, const DevicePtr& b);
// The halves belong together: signatures, OK status, levels and sizes, and
// the same strip, sectors, accelerator and data offset.
bool isMatchingPair(const DevicePtr& owner, const DevicePtr& a, const DevicePtr& b);

// The drive maps of both arrays in one, over the shorter of the two.
PhysicalDriveMap joinedDriveMap(Schema::Array& array, Schema::Array& partner);

// Writes the fields every join request carries into the block: the joined
// drives, the level (6 when either half is a two-way mirror, else 2), the
// break-up flags and the other half's number. False, the block unchanged in
// its maps, when the controller's map offset would put the map past the
// block.
bool writeJoinFields(Schema::Array& access, Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& block, const DriveMap& joined,
                     bool mirroredHalf, std::uint8_t breakUpFlags, std::uint16_t otherNumber);

// The unique id of the physical drive with that index below the controller;
// "" when there is none.
Common::string physicalDriveUniqueId(const DevicePtr& controller, std::uint16_t index);

Capability newClass(const char* name, const char* instanceType, const char* cardinality);
Capability newInstance(const Common::string& value, bool isDefault);

}  // namespace SplitMirror
}  // namespace Operations

#endif
