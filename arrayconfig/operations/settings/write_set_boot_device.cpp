/*
 * Moves a named boot device to the front of the boot order and publishes the present order as the
 * list of choices. The filter requires both ROM variable support and the experimental switch,
 * while visit tests the ROM support again before acting. The text of the argument goes to
 * Common::BootOrder::setFirstBootDevice, whose answer decides between success and failure.
 */
#include "operations/settings/write_set_boot_device.h"

#include "common/rom_variables.h"
#include "core/attributes.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings_support.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

// The operation's own argument name; no module exports it.
constexpr auto& BOOT_DEVICE_ORDER = Interface::StorageMod::ArrayController::ATTR_NAME_BOOT_DEVICE_ORDER;

// Takes no account of the device: the answer depends on ROM support and a global switch, so it is
// the same whichever device is asked about.
class WriteSetBootDeviceFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device>) override
    {
        Core::FilterReturn result;
        if (!Common::romVariablesSupported() || !Interface::StorageMod::CapabilityMaskSwitches::m_EnableExperimental)
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteSetBootDevice::WriteSetBootDevice() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetBootDevice::~WriteSetBootDevice() = default;

Common::string WriteSetBootDevice::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_DEVICE);
}

int WriteSetBootDevice::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetBootDevice::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetBootDeviceFilter());
}

Common::shared_ptr<Core::Capability> WriteSetBootDevice::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    Settings::CapabilityPtr root(new Core::Capability());
    Settings::CapabilityPtr order = Settings::argumentClass(
        BOOT_DEVICE_ORDER, Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    // True only for the first pass of the loop, so no entry but the front one is marked as
    // current. An empty order gives a class without instances.
    bool first = true;
    // The device at the front boots first: it is the current one.
    for (const Common::string& name : Common::BootOrder::getBootDeviceNames()) {
        Settings::addInstance(*order, name, false, first);
        first = false;
    }
    root->publishCapability(order);
    return root;
}

Core::OperationReturn WriteSetBootDevice::visit(Schema::ModRoot&)
{
    // Without the system ROM's variables nothing can be changed: the result
    // says so, as the split read cache's does.
    if (!Common::romVariablesSupported())
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    // Unlike a failed move, a missing argument is told apart by its own status, and the boot order
    // is left alone.
    if (!hasArgument(BOOT_DEVICE_ORDER))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    if (!Common::BootOrder::setFirstBootDevice(getArgumentString(BOOT_DEVICE_ORDER)))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
