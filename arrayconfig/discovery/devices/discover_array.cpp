/*
 * Works out the arrays of a controller or storage system from its logical drives and publishes
 * them as child devices. discoverArrays reads configuration and status in order of logical-drive
 * number, turns each usable drive into an ArrayInfo and lets addGrouped merge it into an entry
 * that shares a data drive. It then adds the arrays the tree holds without logical drives,
 * attaches the operating system's volumes and publishes one Schema::Array per entry. Publishing
 * waits until the scan has succeeded; after a failure keepKnownChildren is called instead. Both
 * visit methods take this path, and DiscoverArrayFilter decides whether a device qualifies.
 */
#include "discovery/devices/discover_array.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "commands/controller_commands.h"
#include "commands/drive_iterators.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/logical_drive.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace DiscoverySupport;

// bConfigurationFlags bit 1: an original configuration exists (a
// transformation is pending or running).
constexpr std::uint8_t CONFIGURATION_FLAG_ORIGINAL = 0x02;
// bMoreUnitFlags bit 0: spares roam; bit 3: I/O bypass (acceleration) on.
constexpr std::uint8_t UNIT_FLAG_ROAMING_SPARES = 0x01;
constexpr std::uint8_t UNIT_FLAG_ACCELERATION = 0x08;

// One array while it is assembled.
struct ArrayInfo {
    explicit ArrayInfo(const BMICDevice& access)
        : logicalDrives(access), dataDrives(access), transientDrives(access), spareDrives(access),
          activeSpares(access), failedDrives(access)
    {
    }
    LogicalDriveMap logicalDrives;
    PhysicalDriveMap dataDrives;
    // Drives of the original configuration that the current one no longer uses for data; empty
    // unless a logical drive has an original configuration.
    PhysicalDriveMap transientDrives;
    PhysicalDriveMap spareDrives;
    PhysicalDriveMap activeSpares;
    PhysicalDriveMap failedDrives;
    // Filled only after grouping is finished, from the volumes the operating system shows.
    Schema::Array::LogicalDriveRecords records;
    std::int32_t spareRebuildMode = Schema::Array::SPARE_REBUILD_MODE_DEDICATED;
    // Holds 0 or UNIT_FLAG_ACCELERATION for a scanned logical drive; a merge keeps the bit only
    // when both sides have it.
    std::uint8_t acceleration = 0;
};

// The maps may differ in length, so only the bytes both have are compared; a drive beyond the
// shorter map cannot be shared. Bytes 0x06 and 0x04 have bit 0x04 in common and overlap, while
// 0x06 and 0x09 do not.
bool overlaps(const DriveMap& left, const DriveMap& right)
{
    const std::uint64_t shared = std::min(left.byteSize(), right.byteSize());
    for (std::uint64_t i = 0; i < shared; ++i)
        if (left.bytes()[i] & right.bytes()[i])
            return true;
    return false;
}

// The entry that took the new array: the first sharing a data drive, or the
// new entry at the end. A forced addition (an array without logical drives)
// that overlaps a reported array changes nothing and is dropped.
Common::list<ArrayInfo>::iterator addGrouped(Common::list<ArrayInfo>& arrays, const ArrayInfo& added, bool forced)
{
    for (auto entry = arrays.begin(); entry != arrays.end(); ++entry) {
        if (!overlaps(entry->dataDrives, added.dataDrives))
            continue;
        if (forced)
            return entry;
        // Merging widens the entry, so a later logical drive can match through a drive that an
        // earlier one brought in: {0,1} and {1,2} become {0,1,2}, which a following {2,3} then
        // joins.
        entry->logicalDrives |= added.logicalDrives;
        entry->dataDrives |= added.dataDrives;
        entry->transientDrives |= added.transientDrives;
        entry->spareDrives |= added.spareDrives;
        entry->activeSpares |= added.activeSpares;
        entry->failedDrives |= added.failedDrives;
        // Only roaming is carried over, so one logical drive with roaming spares makes the whole
        // array roaming and a dedicated one never turns it back.
        if (added.spareRebuildMode == Schema::Array::SPARE_REBUILD_MODE_ROAMING)
            entry->spareRebuildMode = Schema::Array::SPARE_REBUILD_MODE_ROAMING;
        // 0x08 & 0x08 stays 0x08, but 0x08 & 0 gives 0: a single logical drive without
        // acceleration clears it for the array.
        entry->acceleration = static_cast<std::uint8_t>(entry->acceleration & added.acceleration);
        return entry;
    }
    arrays.push_back(added);
    return std::prev(arrays.end());
}

// False, the target unchanged, when the record places the map outside itself.
template <class Map, class Payload>
bool readInto(PhysicalDriveMap& target, const BMICDevice& access, const Common::copy_ptr<Payload>& payload)
{
    // The bits are read into a map of the specific kind first, because Map determines which part
    // of the payload is used. The target is joined only once that read has succeeded.
    Map map(access);
    if (!map.readFrom(payload))
        return false;
    target |= map;
    return true;
}

// A logical drive whose drives cannot be read cannot be placed in any array:
// leaving it out would show its drives as free.
Core::OperationReturn mapOutsideRecord(std::uint16_t unit)
{
    Core::OperationReturn failure(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    failure.publishAttribute(Core::AttributePair(
        QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
        Core::AttributeValue(
            QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_DRIVE_MAP_OUTSIDE_RECORD)));
    failure.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_OPERATION_EXTENDED_INFO,
                                                 Core::AttributeValue(Common::string(std::to_string(unit).c_str()))));
    return failure;
}

// The order of the steps matters: scanned arrays enter the list before the kept ones, so they get
// the lower numbers and win when drives overlap.
Core::OperationReturn discoverArrays(Core::Device& device, ConcreteBMICDevice& access)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // Union of the data drives of all scanned logical drives, needed at the end to correct the
    // transient maps across arrays.
    DriveMaps::AssignedDrives allDataDrives(access);

    SenseControllerCommand<IdentifyControllerTrait> identify;
    // Without the identify data the count of configured logical drives is unknown, so no scan is
    // attempted.
    if (!sendCommandPublishStatus(identify, access, result)) {
        keepKnownChildren(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
        return result;
    }
    const std::uint16_t configured = configuredLogicalDrives(*identify.payload());

    Common::list<ArrayInfo> arrays;
    // Stores list iterators, which stay valid while addGrouped appends entries. A container that
    // moves its elements would break the volume lookup further down.
    Common::map<std::uint16_t, Common::list<ArrayInfo>::iterator> arrayOfLogicalDrive;
    std::uint16_t found = 0;
    // Numbers may have gaps, so the scan runs until it has found as many drives as identify
    // reports or reaches the limit. With two drives configured at 0 and 5, it ends after 5. The
    // counter is wider than a unit number so that it cannot wrap before a limit of 65536.
    for (std::uint32_t number = 0; result.isSuccess() && number < access.maxLogicalDrives() && found < configured;
         ++number) {
        const auto unit = static_cast<std::uint16_t>(number);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(unit);
        SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(unit);
        // The continue leads back to the loop condition: a failure recorded in the result ends the
        // scan there, otherwise the number is passed over without being counted as found.
        if (!sendCommandPublishStatus(configuration, access, result) ||
            !sendCommandPublishStatus(status, access, result))
            continue;
        const Common::string statusText = Schema::LogicalDrive::statusText(*status.payload());
        // A drive whose rapid parity initialization is queued or running is passed over, also
        // uncounted, unless the controller declares support for it.
        if ((statusText == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS ||
             statusText == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_QUEUED) &&
            !device.hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED,
                Interface::StorageMod::ArrayController::ATTR_VALUE_RAPID_PARITY_INITIALIZATION_SUPPORTED_TRUE))
            continue;
        const LOGICAL_DRIVE_CONFIG& config = *configuration.payload();
        // Skipped before the count goes up; counting such an entry could end the scan before the
        // last real logical drive.
        if (config.wAssignedDrives == 0)
            continue;
        ++found;

        ArrayInfo info(access);
        info.logicalDrives.set(unit);
        if (!readInto<DriveMaps::AssignedDrives>(info.dataDrives, access, configuration.m_payload) ||
            !readInto<DriveMaps::SpareDrives>(info.spareDrives, access, configuration.m_payload)) {
            result = mapOutsideRecord(unit);
            break;
        }
        // These two come from the status record and play no part in grouping, so a map that cannot
        // be read just leaves its set empty.
        readInto<DriveMaps::ActiveSpares>(info.activeSpares, access, status.m_payload);
        readInto<DriveMaps::FailedDrives>(info.failedDrives, access, status.m_payload);
        allDataDrives |= info.dataDrives;

        if (config.bConfigurationFlags & CONFIGURATION_FLAG_ORIGINAL) {
            SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(unit);
            if (sendCommandPublishStatus(original, access, result)) {
                readInto<DriveMaps::AssignedDrives>(info.transientDrives, access, original.m_payload);
                // Leaves the drives that the transformation moves away from: original {0,1,2} and
                // current {2,3,4} give {0,1}.
                info.transientDrives.remove(info.dataDrives);
            }
        }
        // The flag counts only when there are spares; without them the mode stays dedicated.
        if (!info.spareDrives.empty() && (config.bMoreUnitFlags & UNIT_FLAG_ROAMING_SPARES))
            info.spareRebuildMode = Schema::Array::SPARE_REBUILD_MODE_ROAMING;
        // On a controller without I/O bypass the value stays 0, whatever the unit flag says.
        if (device.hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_IO_BYPASS_SUPPORTED,
                Interface::StorageMod::ArrayController::ATTR_VALUE_IO_BYPASS_SUPPORTED_TRUE))
            info.acceleration = (config.bMoreUnitFlags & UNIT_FLAG_ACCELERATION) ? UNIT_FLAG_ACCELERATION : 0;
        // Several units can point to the same entry, since a merge returns the existing one.
        arrayOfLogicalDrive[unit] = addGrouped(arrays, info, false);
    }
    // A partial scan is dropped as a whole, because the arrays it lacks would seem to be gone.
    if (!result.isSuccess()) {
        keepKnownChildren(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
        return result;
    }

    // Arrays the tree holds without logical drives (made by a script and not
    // yet carrying a volume) stay, unless deleted meanwhile.
    const Common::shared_ptr<Core::Device> self = sharedOf(device);
    if (self) {
        Core::DeletedDeviceFinder finder(self);
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
        Common::list<Common::shared_ptr<Core::Device> > known;
        finder.findAll(known, Core::DeviceFinder::SEARCH_DOWN);
        for (auto it = known.begin(); it != known.end(); ++it) {
            auto* array = dynamic_cast<Schema::Array*>(it->get());
            // Arrays with logical drives are passed over here because the scan has just rebuilt
            // them from the controller's records.
            if (array == nullptr || !array->getLogicalDriveMap().empty() || array->isDeleted())
                continue;
            // The active spare, failed and transient maps stay empty, as only logical-drive
            // records supply them.
            ArrayInfo info(access);
            info.dataDrives |= array->getDataDriveMap();
            info.spareDrives |= array->getSpareDriveMap();
            info.spareRebuildMode = info.spareDrives.empty() ? Schema::Array::SPARE_REBUILD_MODE_DEDICATED
                                                             : array->getSpareRebuildMode();
            info.acceleration = array->getAccelerationMode();
            // Being forced, a kept array on drives {4,5} is dropped once a reported array uses
            // drive 5.
            addGrouped(arrays, info, true);
        }
    }

    // Joins the system's volumes to the arrays by logical-drive number. It has to run before the
    // publish loop, which passes the records to the Schema::Array constructor.
    LocalLogicalDriveIterator volumes(access.handle());
    for (auto handle = volumes.begin(); handle != volumes.end(); ++handle) {
        LogicalDriveIterator::_LOGICAL_DRIVE_INFO& volume = volumes.info(*handle);
        auto taken = arrayOfLogicalDrive.find(volume.number);
        // A volume whose logical drive the scan did not place gets no record.
        if (taken == arrayOfLogicalDrive.end())
            continue;
        Schema::Array::LogicalDriveRecord record;
        record.number = volume.number;
        record.busId = volume.busId;
        record.targetId = volume.targetId;
        record.lunId = volume.lunId;
        record.diskId = volume.diskId;
        record.handle = *handle;
        record.inUse = volume.inUse ? 1 : 0;
        record.accessName = volume.accessName;
        taken->second->records.push_back(record);
    }

    // The number is just the position in the list, so it can change between discoveries when an
    // earlier array disappears.
    std::uint16_t arrayNumber = 0;
    for (auto info = arrays.begin(); info != arrays.end(); ++info, ++arrayNumber) {
        // The removal during the scan knew only the data drives of one logical drive. With the
        // full union at hand, a drive that now holds data anywhere is no longer listed as
        // transient.
        info->transientDrives.remove(allDataDrives);
        device.publishDevice(Common::shared_ptr<Core::Device>(
            new Schema::Array(arrayNumber, info->logicalDrives, info->dataDrives, info->transientDrives,
                              info->spareDrives, info->activeSpares, info->failedDrives, info->records,
                              info->spareRebuildMode, info->acceleration)));
    }
    return result;
}

// A storage system is judged by its first controller path alone; any other device must be local
// and then pass the status filters.
class DiscoverArrayFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (hasText(*device, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                    Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
            auto* system = dynamic_cast<Schema::StorageSystem*>(device.get());
            // An empty path list cannot name an active controller.
            const bool active = system != nullptr && !system->getControllerPaths().empty() &&
                                system->getControllerPaths().begin()->active != 0;
            if (!active)
                answer.setUnavailableReason(
                    Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
            return answer;
        }
        if (!hasText(*device, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            return answer;
        }
        answer = FilterControllerStatus().apply(device);
        // The second filter runs only after the first has passed, so its answer cannot overwrite a
        // refusal.
        if (answer.isAvailable())
            answer = FilterControllerStatusHBAMode().apply(device);
        return answer;
    }
};

}  // namespace

DiscoverArray::DiscoverArray() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverArray::~DiscoverArray() = default;

Core::OperationReturn DiscoverArray::visit(Schema::StorageSystem& device)
{
    // The same object is both the tree node that receives the arrays and the access for the
    // commands.
    return discoverArrays(device, device);
}

Core::OperationReturn DiscoverArray::visit(Schema::ArrayController& device)
{
    return discoverArrays(device, device);
}

Common::string DiscoverArray::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_DISCOVER_ARRAYS);
}

int DiscoverArray::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverArrayFilter());
}

}  // namespace Operations
