#include "operations/settings/write_set_asymmetrical_active_active_submode.h"

#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "operations/settings/settings_names.h"
#include "operations/settings_support.h"
#include "reads/read_names.h"
#include "reads/storage_system_read.h"

namespace Operations {

namespace {

constexpr std::size_t SLOT_CONTROL_FLAGS = 8;
constexpr std::uint8_t SLOT_CONTROL_VALID = 0x80;
constexpr std::size_t MORE_SLOT_CONTROL_FLAGS = 114;
constexpr std::uint8_t EXPLICIT_SUBMODE = 0x01;

class WriteSetAsymmetricalActiveActiveSubmodeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = Settings::controllerSettingsFilter(device, false);
        if (result.isAvailable() && !device->hasAttribute(Core::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE))
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_REDUNDANCY_MODE_NOT_ASYMMETRICAL_ACTIVE_ACTIVE);
        return result;
    }
};

}  // namespace

WriteSetAsymmetricalActiveActiveSubmode::WriteSetAsymmetricalActiveActiveSubmode()
    : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetAsymmetricalActiveActiveSubmode::~WriteSetAsymmetricalActiveActiveSubmode() = default;

Common::string WriteSetAsymmetricalActiveActiveSubmode::getName() const
{
    return Common::string(Core::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE);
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
    static const char* const VALUES[] = {Core::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT,
                                         Core::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(Settings::enumerationClass(
        Core::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, VALUES, 2, Core::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT,
        device ? device->getValueString(Core::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) : Common::string()));
    return root;
}

Core::OperationReturn WriteSetAsymmetricalActiveActiveSubmode::visit(Schema::StorageSystem& device)
{
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Core::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)) {
        setArgumentStatus(Core::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Core::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, result);
        return result;
    }
    const bool implicit = getArgumentString(Core::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) ==
                          Core::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT;
    Settings::rewriteRedundantParameters(device, result, [implicit](std::uint8_t* bytes, std::size_t length) {
        if (length <= MORE_SLOT_CONTROL_FLAGS)
            return false;
        bytes[SLOT_CONTROL_FLAGS] |= SLOT_CONTROL_VALID;
        bytes[MORE_SLOT_CONTROL_FLAGS] = static_cast<std::uint8_t>(
            implicit ? bytes[MORE_SLOT_CONTROL_FLAGS] & ~EXPLICIT_SUBMODE : bytes[MORE_SLOT_CONTROL_FLAGS] | EXPLICIT_SUBMODE);
        return true;
    });
    return result;
}

}  // namespace Operations
