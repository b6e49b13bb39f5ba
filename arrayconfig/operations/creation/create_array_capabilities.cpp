// The drive sets a new array can take: per interface, the unassigned drives
// of eligible status, with the controller's drives-per-array limit.
#include "core/attributes.h"
#include "core/device_events.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/write_create_array.h"
#include "operations/creation_support.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using Creation::DevicePtr;

struct InterfaceRow {
    const char* interface;
    int instanceOrder;
    bool solidState;
};

// In the order drives are tested; the instance order puts solid-state SAS
// first, and so makes it the default.
const InterfaceRow INTERFACES[] = {
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_PARALLEL, 6, false},
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA, 3, false},
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD, 2, true},
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS, 1, false},
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD, 0, true},
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_LOGICAL, 5, false},
    {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_LOGICAL, 4, false},
};
constexpr std::size_t INTERFACE_COUNT = sizeof INTERFACES / sizeof INTERFACES[0];

}  // namespace

Common::shared_ptr<Core::Capability> WriteCreateArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    return buildDriveCapabilities(device, false);
}

Common::shared_ptr<Core::Capability> WriteCreateArray::buildDriveCapabilities(Common::shared_ptr<Core::Device> device,
                                                                              bool solidStateOnly)
{
    Capability root(new Core::Capability());
    const DevicePtr owner = device ? findOwningController(device) : device;
    if (!owner)
        return root;
    const std::uint16_t maximum = Creation::privateUnsignedShort(
        *owner, Interface::StorageMod::ArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY, 0);
    Capability driveClasses[INTERFACE_COUNT];
    bool filled[INTERFACE_COUNT] = {};
    for (Capability& cls : driveClasses)
        cls = Capability(new CapabilityClass(
            Core::AttributeValue(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    for (const DevicePtr& drive :
         Creation::findAllOfType(owner, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
        if (!drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
            continue;
        if (!Schema::PhysicalDrive::isNewArrayMaterial(*owner, *drive))
            continue;
        const Common::string interface = drive->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE);
        for (std::size_t i = 0; i < INTERFACE_COUNT; ++i) {
            if (interface != INTERFACES[i].interface || (solidStateOnly && !INTERFACES[i].solidState))
                continue;
            driveClasses[i]->publishCapability(Capability(new CapabilityInstance(
                Core::AttributeValue(drive->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID)), false,
                false)));
            filled[i] = true;
            break;
        }
    }
    Capability interfaceInstances[INTERFACE_COUNT];
    for (std::size_t i = 0; i < INTERFACE_COUNT; ++i) {
        if (!filled[i])
            continue;
        driveClasses[i]->publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                                Core::AttributeValue(Creation::unsignedText(maximum))));
        driveClasses[i]->publishAttribute(Core::AttributePair(
            QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, Core::AttributeValue("1")));
        Capability instance(new CapabilityInstance(Core::AttributeValue(INTERFACES[i].interface), false, false));
        instance->publishCapability(driveClasses[i]);
        interfaceInstances[INTERFACES[i].instanceOrder] = instance;
    }
    Capability interfaceClass(
        new CapabilityClass(Core::AttributeValue(Interface::StorageMod::Array::ATTR_NAME_INTERFACE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_NONE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    bool first = true;
    for (const Capability& instance : interfaceInstances) {
        if (!instance)
            continue;
        if (first)
            instance->publishAttribute(Core::AttributePair(
                QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                Core::AttributeValue(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
        first = false;
        interfaceClass->publishCapability(instance);
    }
    if (!first) {
        interfaceClass->publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY,
                                Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE)));
        root->publishCapability(interfaceClass);
    }
    return root;
}

}  // namespace Operations
