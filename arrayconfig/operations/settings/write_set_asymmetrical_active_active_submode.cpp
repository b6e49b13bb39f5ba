/*
 * Rewrites two bytes of the redundant controller parameters so that a storage system's controllers
 * use either the explicit or the implicit submode. The filter offers the operation where the
 * device carries the submode attribute, and the published capability is built from the value of
 * that same attribute. When the operation runs, visit checks for the argument, reduces it to one
 * flag and hands Settings::rewriteRedundantParameters a callback that edits the block in place.
 */
#include "operations/settings/write_set_asymmetrical_active_active_submode.h"

#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/settings_support.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

// Byte offsets and masks within the parameter block. They are used as a pair: the valid bit in
// byte 8 is set whenever the submode bit in byte 114 is written.
constexpr std::size_t SLOT_CONTROL_FLAGS = 8;
constexpr std::uint8_t SLOT_CONTROL_VALID = 0x80;
constexpr std::size_t MORE_SLOT_CONTROL_FLAGS = 114;
constexpr std::uint8_t EXPLICIT_SUBMODE = 0x01;

class WriteSetAsymmetricalActiveActiveSubmodeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        // The shared controller checks run first. The submode test counts only while they still
        // report the device as available, so it does not replace a reason they have given.
        Core::FilterReturn result = Settings::controllerSettingsFilter(device, false);
        if (result.isAvailable() &&
            !device->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE))
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_REDUNDANCY_MODE_NOT_ASYMMETRICAL_ACTIVE_ACTIVE);
        return result;
    }
};

}  // namespace

WriteSetAsymmetricalActiveActiveSubmode::WriteSetAsymmetricalActiveActiveSubmode()
    : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetAsymmetricalActiveActiveSubmode::~WriteSetAsymmetricalActiveActiveSubmode() = default;

Common::string WriteSetAsymmetricalActiveActiveSubmode::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE);
}

int WriteSetAsymmetricalActiveActiveSubmode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetAsymmetricalActiveActiveSubmode::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetAsymmetricalActiveActiveSubmodeFilter());
}

Common::shared_ptr<Core::Capability> WriteSetAsymmetricalActiveActiveSubmode::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    // The count of 2 passed below is written by hand and has to follow any change to this list.
    static const char* const VALUES[] = {
        Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT,
        Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    // A null device is allowed: an empty string then stands in for the present value instead of a
    // read through the pointer.
    root->publishCapability(Settings::enumerationClass(
        Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, VALUES, 2,
        Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT,
        device
            ? device->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)
            : Common::string()));
    return root;
}

Core::OperationReturn WriteSetAsymmetricalActiveActiveSubmode::visit(Schema::StorageSystem& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    // A missing argument ends the operation before the parameters are touched, with the status
    // tied to the argument's name.
    if (!hasArgument(Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, result);
        return result;
    }
    // The text is reduced to one flag: the implicit value gives true, and other text gives false,
    // which leads to the explicit bit being set.
    const bool implicit =
        getArgumentString(Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) ==
        Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT;
    Settings::rewriteRedundantParameters(device, result, [implicit](std::uint8_t* bytes, std::size_t length) {
        // Byte 114 exists only in a block of at least 115 bytes. The test comes before both
        // writes, so a shorter block is left wholly unchanged.
        if (length <= MORE_SLOT_CONTROL_FLAGS)
            return false;
        bytes[SLOT_CONTROL_FLAGS] |= SLOT_CONTROL_VALID;
        // Only bit 0 changes, and the other seven keep their values: a stored 0x06 becomes 0x07
        // for explicit, and 0x07 becomes 0x06 for implicit. The cast is needed because the bit
        // operators work on int.
        bytes[MORE_SLOT_CONTROL_FLAGS] = static_cast<std::uint8_t>(
            implicit ? bytes[MORE_SLOT_CONTROL_FLAGS] & ~EXPLICIT_SUBMODE : bytes[MORE_SLOT_CONTROL_FLAGS] | EXPLICIT_SUBMODE);
        return true;
    });
    return result;
}

}  // namespace Operations
