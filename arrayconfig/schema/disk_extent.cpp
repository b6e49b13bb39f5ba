#include "schema/disk_extent.h"

#include "interface/storage_mod/disk_extent.h"
#include "interface/storage_mod/logical_drive.h"

namespace Schema {

DiskExtent::DiskExtent(std::uint32_t number, std::uint64_t offset, std::uint64_t size,
                       const Common::string& mountPoint)
{
    publishType(*this, Interface::StorageMod::DiskExtent::ATTR_VALUE_TYPE_DISK_EXTENT);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER, decimalText(number)));
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_OFFSET, decimalText(offset)));
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_SIZE, decimalText(size)));
    if (!mountPoint.empty())
        publishAttribute(
            Core::AttributePair(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_MOUNT_POINT, mountPoint));
}

DiskExtent::DiskExtent(const DiskExtent& other)
    : DeviceBase<DiskExtent, Core::Device>(other),
      DeviceOperationRegistry<DiskExtent>(other),
      PoolMarker<DiskExtent, 1>(other)
{
}

DiskExtent::~DiskExtent() = default;

bool DiskExtent::isSameDevice(const Core::Device* other) const
{
    return hasType(other, Interface::StorageMod::DiskExtent::ATTR_VALUE_TYPE_DISK_EXTENT) &&
           hasAttribute(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER) &&
           other->hasAttribute(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER) &&
           other->getValueString(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER) ==
               getValueString(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER);
}

Common::string DiskExtent::buildUniqueId() const
{
    const Common::shared_ptr<Core::Device> logicalDrive =
        findAncestorOfType(getParent(), Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    return uniqueIdOf(logicalDrive) +
           ",DE:" + getValueString(Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_NUMBER);
}

Core::OperationReturn DiskExtent::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorDiskExtent>(*this, visitor);
}

}  // namespace Schema
