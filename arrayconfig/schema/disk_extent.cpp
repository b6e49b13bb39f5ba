#include "schema/device_types.h"
#include "schema/disk_extent.h"

namespace Schema {

DiskExtent::DiskExtent(std::uint32_t number, std::uint64_t offset, std::uint64_t size,
                       const Common::string& mountPoint)
{
    publishType(*this, Core::ATTR_VALUE_TYPE_DISK_EXTENT);
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_DISK_EXTENT_NUMBER, decimalText(number)));
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_DISK_EXTENT_OFFSET, decimalText(offset)));
    publishAttribute(Core::AttributePair(Core::ATTR_NAME_DISK_EXTENT_SIZE, decimalText(size)));
    if (!mountPoint.empty())
        publishAttribute(Core::AttributePair(Core::ATTR_NAME_DISK_EXTENT_MOUNT_POINT, mountPoint));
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
    return hasType(other, Core::ATTR_VALUE_TYPE_DISK_EXTENT) && hasAttribute(Core::ATTR_NAME_DISK_EXTENT_NUMBER) &&
           other->hasAttribute(Core::ATTR_NAME_DISK_EXTENT_NUMBER) &&
           other->getValueString(Core::ATTR_NAME_DISK_EXTENT_NUMBER) == getValueString(Core::ATTR_NAME_DISK_EXTENT_NUMBER);
}

Common::string DiskExtent::buildUniqueId() const
{
    const Common::shared_ptr<Core::Device> logicalDrive =
        findAncestorOfType(getParent(), Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    return uniqueIdOf(logicalDrive) + ",DE:" + getValueString(Core::ATTR_NAME_DISK_EXTENT_NUMBER);
}

Core::OperationReturn DiskExtent::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorDiskExtent>(*this, visitor);
}

}  // namespace Schema
