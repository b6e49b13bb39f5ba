#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/remote_volume.h"
#include "schema/logical_drive.h"
#include "schema/remote_volume.h"

namespace Schema {

RemoteVolume::RemoteVolume()
{
    publishType(*this, Interface::StorageMod::RemoteVolume::ATTR_VALUE_TYPE_REMOTE_VOLUME);
}

RemoteVolume::RemoteVolume(const RemoteVolume& other)
    : DeviceBase<RemoteVolume, Core::Device>(other),
      DeviceOperationRegistry<RemoteVolume>(other),
      PoolMarker<RemoteVolume, 3>(other)
{
}

RemoteVolume::~RemoteVolume() = default;

bool RemoteVolume::isSameDevice(const Core::Device* other) const
{
    const RemoteVolume* volume = dynamic_cast<const RemoteVolume*>(other);
    return volume != nullptr && volume->getUniqueId() == getUniqueId();
}

Common::string RemoteVolume::buildUniqueId() const
{
    Common::string id("RV:");
    const char* const parts[] = {Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER,
                                 Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_BUS_ID,
                                 Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_TARGET_ID,
                                 Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_LUN_ID,
                                 Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_DISK_ID};
    for (const char* name : parts) {
        if (hasAttribute(name))
            id += getValueString(name);
    }
    if (hasAttribute(Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_NUMBER))
        id += Common::string(",V:") + getValueString(Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_NUMBER);
    return id;
}

Core::OperationReturn RemoteVolume::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorRemoteVolume>(*this, visitor);
}

}  // namespace Schema
