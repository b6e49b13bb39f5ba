// Parity initialisation and the surface scan of one parity logical drive,
// from the controller's surface status.
#include <algorithm>

#include "commands/drive_map_instances.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/logical_drive_information_read.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

// Surface flags of a logical drive.
constexpr std::uint8_t PARITY_DONE = 0x01;
constexpr std::uint8_t PARITY_FAILED = 0x02;
constexpr std::uint8_t PARITY_PENDING = 0x04;
constexpr std::uint8_t ERROR_PREVIOUS_PASS = 0x10;
constexpr std::uint8_t ERROR_CURRENT_PASS = 0x20;
constexpr std::uint8_t PARITY_RUNNING = 0x80;

bool withoutParity(const Common::string& raid)
{
    return raid == StorageLogicalDrive::ATTR_VALUE_RAID_0 ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_1 ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_10 ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_1E ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_1ADM ||
           raid == StorageLogicalDrive::ATTR_VALUE_RAID_10ADM;
}

// Little-endian entry `index` of `width` bytes; 0 when the map holds none.
std::uint64_t entry(const DriveMap& map, std::uint64_t index, unsigned width)
{
    if ((index + 1) * width > map.byteSize())
        return 0;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(map.bytes()[index * width + i]) << (8 * i);
    return value;
}

std::uint64_t number(const Core::Device& device, const char* name)
{
    std::int64_t value = 0;
    StringUtils::toInt64(value, device.getValueString(name));
    return static_cast<std::uint64_t>(value);
}

const char* parityStatus(std::uint8_t flags, bool& percentages)
{
    percentages = false;
    if (flags & PARITY_FAILED)
        return StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_FAILED;
    if ((flags & PARITY_PENDING) && (flags & PARITY_DONE))
        return StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_COMPLETED;
    if ((flags & PARITY_PENDING) && !(flags & PARITY_RUNNING))
        return StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_NOT_STARTED;
    if ((flags & PARITY_DONE) && !(flags & PARITY_RUNNING))
        return StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_COMPLETED;
    percentages = !(flags & PARITY_RUNNING);
    return StorageLogicalDrive::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_IN_PROGRESS;
}

// How far the slowest data drive has got through the drive's extent.
void publishExtendedPercentage(Schema::LogicalDrive& logicalDrive, const Common::copy_ptr<SURFACE_STATUS>& surface)
{
    const Common::shared_ptr<Core::Device> self = logicalDrive.getSharedThis();
    if (!self)
        return;
    Core::DeviceFinder finder(self);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    const Common::shared_ptr<Core::Device> found = finder.findFirst(Core::DeviceFinder::SEARCH_UP);
    auto* array = dynamic_cast<Schema::Array*>(found.get());
    if (array == nullptr)
        return;
    const std::uint64_t start = number(logicalDrive, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET);
    const std::uint64_t end = start + number(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
    std::uint64_t low = end;
    DriveMaps::SurfaceAnalysisCurrentBlock current(logicalDrive);
    const bool readable = current.readFrom(surface);
    const unsigned width = current.isExtended() ? 8 : 4;
    const PhysicalDriveMap& data = array->getDataDriveMap();
    const std::uint64_t drives = data.count();
    std::uint64_t seen = 0;
    for (std::uint64_t i = 0; readable && i < data.entryCount() && seen < drives; ++i) {
        if (!data.isSet(i))
            continue;
        ++seen;
        const std::uint64_t block = entry(current, i, width);
        if (block >= start && block <= end)
            low = std::min(low, block);
    }
    // An extent of no blocks has nothing left to initialise.
    const double percent =
        end == start ? 100.0 : static_cast<double>(low - start) / static_cast<double>(end - start) * 100.0;
    publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED,
                 Common::Any(percent));
}

}  // namespace

void ReadLogicalDriveInfo::publishSurfaceStatus(Schema::LogicalDrive& logicalDrive,
                                                const Common::copy_ptr<SURFACE_STATUS>& surface)
{
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_COUNT);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_BLOCKS_REASSIGNED);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR);
    if (withoutParity(logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_RAID)) ||
        hasText(logicalDrive, StorageLogicalDrive::ATTR_NAME_STATUS,
                StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED))
        return;

    const std::uint16_t drive = Schema::LogicalDrive::getDriveNumber(logicalDrive);
    DriveMaps::SurfaceAnalysisStatus statuses(logicalDrive);
    const bool readable = statuses.readFrom(surface);
    const auto flags = static_cast<std::uint8_t>(readable ? entry(statuses, drive, statuses.isExtended() ? 2 : 1) : 0);

    if ((flags & ERROR_CURRENT_PASS) && (flags & ERROR_PREVIOUS_PASS))
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR,
                    StorageLogicalDrive::ATTR_VALUE_SURFACE_ANALYSIS_UNCORRECTED_ERROR_BOTH_PASSES);
    else if (flags & ERROR_CURRENT_PASS)
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR,
                    StorageLogicalDrive::ATTR_VALUE_SURFACE_ANALYSIS_UNCORRECTED_ERROR_CURRENT_PASS);
    else if (flags & ERROR_PREVIOUS_PASS)
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_UNCORRECTED_ERROR,
                    StorageLogicalDrive::ATTR_VALUE_SURFACE_ANALYSIS_UNCORRECTED_ERROR_PREVIOUS_PASS);

    bool percentages = false;
    const char* status = parityStatus(flags, percentages);
    if (percentages && drive == surface->wCurrentVolume) {
        publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE,
                     Common::Any(static_cast<unsigned char>(surface->bInitializationPercentageComplete)));
        publishExtendedPercentage(logicalDrive, surface);
    }
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_STATUS, status);

    DriveMaps::SurfaceAnalysisPassTime passTime(logicalDrive);
    DriveMaps::SurfaceAnalysisPassCount passCount(logicalDrive);
    DriveMaps::BlocksReassigned reassigned(logicalDrive);
    passTime.readFrom(surface);
    passCount.readFrom(surface);
    reassigned.readFrom(surface);
    publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME,
                 Common::Any(static_cast<unsigned int>(entry(passTime, drive, 4))));
    publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_PASS_COUNT,
                 Common::Any(static_cast<unsigned int>(entry(passCount, drive, 4))));
    publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_SURFACE_ANALYSIS_BLOCKS_REASSIGNED,
                 Common::Any(static_cast<unsigned int>(entry(reassigned, drive, 4))));
}

}  // namespace Operations
