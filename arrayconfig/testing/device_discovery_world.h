// A device tree discovered from the stand-in the way a capture discovers it:
// a root, the first array controller of the fixture (published as controller
// discovery leaves it: local, status OK), and the discover operations under
// test enabled on their classes in the start-up order. Used inside the child
// process of a StandInRun scenario.
#ifndef ARRAYCONFIG_TESTING_DEVICE_DISCOVERY_WORLD_H
#define ARRAYCONFIG_TESTING_DEVICE_DISCOVERY_WORLD_H

#include <string>
#include <vector>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "core/device.h"
#include "discovery/devices/discover_array.h"
#include "discovery/devices/discover_logical_drive.h"
#include "discovery/devices/discover_physical_drive.h"
#include "discovery/devices/discover_storage_enclosure.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/disk_extent.h"
#include "schema/drive_cage.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"
#include "schema/storage_enclosure.h"
#include "testing/stand_in_handles.h"

namespace DeviceDiscoveryWorld {

typedef Common::shared_ptr<Core::Device> Ptr;

inline void publish(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

// The start-up list of the capture, reduced to the operations built here;
// enclosures and their cages only when asked for.
inline void enableDiscovery(bool enclosures = false)
{
    auto& controllers = DeviceOperationRegistry<Schema::ArrayController>::classOperations();
    if (enclosures) {
        controllers.push_back(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverStorageEnclosure()));
        DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations().push_back(
            Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverDriveCage()));
        DeviceOperationRegistry<Schema::DriveCage>::classOperations().push_back(
            Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverPhysicalDrive()));
    }
    controllers.push_back(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverArray()));
    controllers.push_back(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverPhysicalDrive()));
    DeviceOperationRegistry<Schema::Array>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverLogicalDrive()));
    DeviceOperationRegistry<Schema::LogicalDrive>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverDiskExtent()));
}

struct World {
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    Ptr controller;

    explicit World(std::uint16_t maxLogicalDrives = 32, std::uint16_t maxPhysicalDrives = 128)
    {
        controller = Ptr(new Schema::ArrayController(StandInHandles::controller(), false, maxLogicalDrives,
                                                     maxPhysicalDrives, "stand-in"));
        root->publishDevice(controller);
        publish(controller, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL);
        publish(controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
    }

    // What the controller information read keeps on the controller before
    // any discovery runs: the flags of its IDENTIFY CONTROLLER reply.
    void identify()
    {
        SenseControllerCommand<IdentifyControllerTrait> command;
        auto& access = dynamic_cast<Schema::ArrayController&>(*controller);
        if (command.execute(access))
            access.updateIdentifyFlags(*command.payload());
    }

    // A re-enumeration from the controller down: the root has no discovery
    // of its own here, so a pass from the root would detach the controller.
    Common::list<Core::OperationReturn> pass()
    {
        Core::Device::ReenumeratePredicate everything;
        return controller->reenumerate(everything);
    }
};

inline std::string text(const Ptr& device, const char* name)
{
    return device->getValueString(name).c_str();
}

inline std::vector<Ptr> childrenOfType(const Ptr& parent, const char* type)
{
    std::vector<Ptr> found;
    for (auto child = parent->childrenBegin(); child != parent->childrenEnd(); ++child)
        if (text(*child, Interface::QORLMod::Device::ATTR_NAME_TYPE) == type)
            found.push_back(*child);
    return found;
}

inline std::vector<Ptr> arrays(const Ptr& parent)
{
    return childrenOfType(parent, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
}

inline std::vector<Ptr> physicalDrives(const Ptr& parent)
{
    return childrenOfType(parent, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
}

inline std::vector<Ptr> logicalDrives(const Ptr& parent)
{
    return childrenOfType(parent, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
}

// The set bits of a drive map, as a list of indexes.
inline std::vector<unsigned> members(const DriveMap& map)
{
    std::vector<unsigned> set;
    for (std::uint64_t n = 0; n < map.entryCount(); ++n)
        if (map.isSet(n))
            set.push_back(static_cast<unsigned>(n));
    return set;
}

inline std::string join(const std::vector<unsigned>& values)
{
    std::string joined;
    for (unsigned value : values) {
        if (!joined.empty())
            joined.append(",");
        joined.append(std::to_string(value));
    }
    return joined;
}

}  // namespace DeviceDiscoveryWorld

#endif
