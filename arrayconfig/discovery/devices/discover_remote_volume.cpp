/*
 * Turns the driver library's list of remote logical drives into device objects below the visited
 * controller. The visit opens an iterator on the controller's handle, makes a new device per
 * entry, copies the entry's fields into attributes and attaches the device once it is filled.
 * Texts pass through a printable filter on the way, while the volume number keeps its own type. An
 * empty list ends as success with nothing attached.
 */
#include "discovery/devices/discover_remote_volume.h"

#include "commands/drive_iterators.h"
#include "core/attributes.h"
#include "discovery/attribute_text.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/remote_volume.h"
#include "schema/logical_drive.h"
#include "schema/remote_volume.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using AttributeText::publish;

// The texts come from another host's records: kept printable.
Common::string printable(const Common::string& text)
{
    return printableText(text.c_str(), text.length());
}

class DiscoverRemoteVolumeFilter : public Core::Filter {
public:
    // The device is ignored and the answer carries no unavailable reason, so this filter holds no
    // controller back.
    Core::FilterReturn apply(Common::shared_ptr<Core::Device>) override { return Core::FilterReturn(); }
};

}  // namespace

DiscoverRemoteVolumes::DiscoverRemoteVolumes() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverRemoteVolumes::~DiscoverRemoteVolumes() = default;

Core::OperationReturn DiscoverRemoteVolumes::visit(Schema::ArrayController& controller)
{
    // The base class is named explicitly, so the handle is the one of the controller's BMIC side.
    RemoteLogicalDriveIterator volumes(controller.ConcreteBMICDevice::handle());
    for (auto handle = volumes.begin(); handle != volumes.end(); ++handle) {
        const LogicalDriveIterator::_LOGICAL_DRIVE_INFO& info = volumes.info(*handle);
        // Held through a shared pointer from the start, so an early exit from the loop body would
        // free it.
        Common::shared_ptr<Core::Device> volume(new Schema::RemoteVolume());
        publish(*volume, Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER,
                printable(info.uniqueIdentifier));
        publish(*volume, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_BUS_ID, printable(info.busId));
        publish(*volume, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_TARGET_ID, printable(info.targetId));
        publish(*volume, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_LUN_ID, printable(info.lunId));
        publish(*volume, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_DISK_ID, printable(info.diskId));
        // Published as the number itself and not as text, so a reader must ask for the type of
        // info.number.
        Core::AttributePublisher::publishAttribute(
            *volume, Core::AttributePair(Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_NUMBER,
                                         Core::AttributeValue(Common::Any(info.number))));
        // Both states get a value, so a missing attribute does not stand for "not in use".
        publish(*volume, Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_IN_USE,
                info.inUse ? Interface::StorageMod::RemoteVolume::ATTR_VALUE_VOLUME_IN_USE_TRUE
                           : Interface::StorageMod::RemoteVolume::ATTR_VALUE_VOLUME_IN_USE_FALSE);
        publish(*volume, Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_ACCESS_NAME, printable(info.accessName));
        publish(*volume, Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_ENCLOSURE_PRODUCT_ID,
                printable(info.enclosureProductId));
        publish(*volume, Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_ENCLOSURE_WWID,
                printable(info.enclosureWWID));
        // Attached last, so the controller receives a device whose attributes are already set.
        controller.publishDevice(volume);
    }
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::string DiscoverRemoteVolumes::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_DISCOVER_REMOTE_VOLUMES);
}

int DiscoverRemoteVolumes::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverRemoteVolumes::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverRemoteVolumeFilter());
}

}  // namespace Operations
