// The capability tree of a storage system: the RAID levels and stripe sizes
// of its first array controller and, on models that keep a host table, the
// host modes the storage system reports, each with its number.
#include "commands/access_control_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "reads/attribute_publishing.h"
#include "reads/capability_controller_publisher.h"
#include "reads/storage_system_read.h"
#include "schema/filters/host_mode_filter.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Operations {

namespace {

using namespace AttributePublishing;

Common::shared_ptr<Core::Capability> storageSystemCapabilitiesClosedClass(const char* attributeName, const char* action)
{
    return Common::shared_ptr<Core::Capability>(
        new CapabilityClass(Core::AttributeValue(attributeName),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(action),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

bool hasArrayController(const Common::shared_ptr<Core::Device>& system)
{
    Core::DeviceFinder finder(system);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    return static_cast<bool>(finder.findFirst(Core::DeviceFinder::SEARCH_DOWN));
}

}  // namespace

void ReadStorageSystemInfo::publishHostModes(Core::Capability& root,
                                             const Common::map<unsigned char, Common::string>& modes)
{
    Common::shared_ptr<Core::Capability> hostModeClass =
        storageSystemCapabilitiesClosedClass(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE,
                                             QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE);
    // The map is in ascending number order, so its first entry names the
    // default; a later mode of the same name replaces the earlier instance.
    const Common::string defaultName = modes.empty() ? Common::string() : modes.begin()->second;
    for (const auto& [number, name] : modes) {
        Common::shared_ptr<Core::Capability> instance(
            new CapabilityInstance(Core::AttributeValue(name), name == defaultName, false));
        hostModeClass->publishCapability(instance);
        Common::shared_ptr<Core::Capability> numberClass =
            storageSystemCapabilitiesClosedClass(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE_NUMBER,
                                                 QorlCapability::ATTR_VALUE_ACTION_NONE);
        numberClass->publishCapability(Common::shared_ptr<Core::Capability>(
            new CapabilityInstance(Core::AttributeValue(decimal(number)), false, false)));
        instance->publishCapability(numberClass);
    }
    root.publishCapability(hostModeClass);
}

Common::shared_ptr<Core::Capability> ReadStorageSystemInfo::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root = buildControllerCapabilities(device);
    auto* system = dynamic_cast<Schema::StorageSystem*>(device.get());
    if (system == nullptr || !hasArrayController(device) || !FilterIsHostModeController().apply(device).isAvailable())
        return root;
    // The report is read only as far as the length it announces and the
    // buffer it was given: a record beyond either is never looked at
    // (ReportHostModes).
    Common::map<unsigned char, Common::string> modes;
    ReportHostModes report(&modes, nullptr);
    if (!executeWithManagementKey(report, *system))
        modes.clear();
    publishHostModes(*root, modes);
    return root;
}

}  // namespace Operations
