#include "discovery/devices/discover_logical_drive.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "commands/command_cache.h"
#include "commands/drive_iterators.h"
#include "commands/handle_iterator.h"
#include "commands/vexmar_library.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/disk_extent.h"
#include "schema/owning_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace DiscoverySupport;

Common::shared_ptr<Core::Device> newLogicalDrive(const Schema::Array::LogicalDriveRecord& record)
{
    return Common::shared_ptr<Core::Device>(new Schema::LogicalDrive(record.number, record.busId, record.targetId,
                                                                     record.lunId, record.diskId, record.handle,
                                                                     record.inUse != 0, record.accessName));
}

bool reenumerationStartedElsewhere(const Common::shared_ptr<Core::OperationContext>& context,
                                   const Schema::Array& array)
{
    if (!context || !context->hasValue(Core::OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID))
        return false;
    return context->getValue(Core::OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID) !=
           array.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID);
}

// Driver-library record of one disk extent (information class 9).
struct DiskExtentInfoRecord {
    std::uint32_t number;
    std::uint32_t reserved;
    std::uint64_t startBytes;
    std::uint64_t lengthBytes;
    std::uint32_t mountPointValid;
    char mountPoint[516];
};
static_assert(sizeof(DiskExtentInfoRecord) == 544);
static_assert(offsetof(DiskExtentInfoRecord, mountPoint) == 28);

constexpr std::uint32_t OBJECT_TYPE_DISK_EXTENT = 0x8008;
constexpr std::uint32_t INFO_CLASS_DISK_EXTENT = 9;
// Extent bytes to 512-byte blocks.
constexpr unsigned BLOCK_SHIFT = 9;

// The disk extents below one logical-drive handle, with the common listing
// rules (failed indexes skipped, a bounded run of failures ends the list).
class DiskExtentIterator : public VQHandleIterator {
public:
    explicit DiskExtentIterator(void* parent)
    {
        // The rescan request: the library refreshes its volume view on these
        // opens.
        refreshRoots();
        if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS)
            return;
        enumerate(parent, OBJECT_TYPE_DISK_EXTENT, 0, [this](void* child) { add(child); });
    }
};

}  // namespace

DiscoverLogicalDrive::DiscoverLogicalDrive() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverLogicalDrive::~DiscoverLogicalDrive() = default;

Core::OperationReturn DiscoverLogicalDrive::visit(Schema::Array& array)
{
    const Common::shared_ptr<Core::OperationContext> context = getContext();
    if (!reenumerationStartedElsewhere(context, array)) {
        const Schema::Array::LogicalDriveRecords& records = array.getLogicalDriveRecords();
        for (auto record = records.begin(); record != records.end(); ++record)
            array.publishDevice(newLogicalDrive(*record));
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    }

    const Common::shared_ptr<Core::Device> parent = array.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    auto* access = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr;
    if (access == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    LocalLogicalDriveIterator volumes(access->handle());
    for (auto handle = volumes.begin(); handle != volumes.end(); ++handle) {
        const LogicalDriveIterator::_LOGICAL_DRIVE_INFO& volume = volumes.info(*handle);
        if (!array.getLogicalDriveMap().isSet(volume.number))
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
        array.publishDevice(newLogicalDrive(record));
    }
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::string DiscoverLogicalDrive::getName() const
{
    return Common::string(Interface::StorageMod::Array::OPERATION_DISCOVER_LOGICAL_DRIVES);
}

int DiscoverLogicalDrive::getKind() const
{
    return DISCOVER_KIND;
}

DiscoverDiskExtent::DiscoverDiskExtent() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverDiskExtent::~DiscoverDiskExtent() = default;

Core::OperationReturn DiscoverDiskExtent::visit(Schema::LogicalDrive& drive)
{
    DiskExtentIterator extents(drive.ConcreteSCSIDevice::handle());
    for (auto handle = extents.begin(); handle != extents.end(); ++handle) {
        DiskExtentInfoRecord record;
        std::memset(&record, 0, sizeof(record));
        record.mountPointValid = 1;
        std::uint32_t length = sizeof(record);
        if (CacheMod::getObjectInfo(*handle, INFO_CLASS_DISK_EXTENT, 0, &record, &length) !=
            VexmarLibrary::STATUS_SUCCESS)
            continue;
        const Common::string mountPoint = record.mountPointValid == 1
                                              ? printableText(record.mountPoint, sizeof(record.mountPoint))
                                              : Common::string();
        drive.publishDevice(Common::shared_ptr<Core::Device>(new Schema::DiskExtent(
            record.number, record.startBytes >> BLOCK_SHIFT, record.lengthBytes >> BLOCK_SHIFT, mountPoint)));
    }
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::string DiscoverDiskExtent::getName() const
{
    return Common::string(Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_DISK_EXTENTS);
}

int DiscoverDiskExtent::getKind() const
{
    return DISCOVER_KIND;
}

}  // namespace Operations
