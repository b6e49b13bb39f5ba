#include "operations/settings/write_set_hba_mode.h"

#include "core/device_finder.h"
#include "operations/settings/settings_names.h"
#include "operations/settings_support.h"
#include "schema/owning_controller.h"

namespace Operations {

namespace {

namespace SN = SettingsNames;

constexpr std::uint8_t HBA_MODE_BITS = 0x0C;

bool supportsHbaMode(const Settings::DevicePtr& controller)
{
    return controller &&
           controller->hasAttributeWithValue(SN::ATTR_NAME_HBA_MODE_SUPPORTED, SN::ATTR_VALUE_HBA_MODE_SUPPORTED_TRUE);
}

class WriteSetHBAModeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!supportsHbaMode(Settings::arrayControllerAtOrBelow(findOwningController(device))))
            result.setUnavailableReason(SN::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteSetHBAMode::WriteSetHBAMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetHBAMode::~WriteSetHBAMode() = default;

Common::string WriteSetHBAMode::getName() const
{
    return Common::string(SN::OPERATION_WRITE_SET_HBA_MODE);
}

int WriteSetHBAMode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetHBAMode::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetHBAModeFilter());
}

Common::shared_ptr<Core::Capability> WriteSetHBAMode::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    static const char* const VALUES[] = {SN::ATTR_VALUE_HBA_MODE_ENABLE, SN::ATTR_VALUE_HBA_MODE_DISABLE};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    if (!supportsHbaMode(device))
        return root;
    const bool enabled = device->hasAttributeWithValue(SN::ATTR_NAME_HBA_MODE_ENABLED, SN::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
    root->publishCapability(Settings::enumerationClass(SN::ATTR_NAME_HBA_MODE, VALUES, 2, SN::ATTR_VALUE_HBA_MODE_DISABLE,
                                                       enabled ? SN::ATTR_VALUE_HBA_MODE_ENABLE
                                                               : SN::ATTR_VALUE_HBA_MODE_DISABLE));
    return root;
}

Core::OperationReturn WriteSetHBAMode::visit(Schema::ArrayController& device)
{
    Core::OperationReturn result(SN::ATTR_VALUE_STATUS_SUCCESS);
    const bool given = hasArgument(SN::ATTR_NAME_HBA_MODE);
    const bool enable = getArgumentString(SN::ATTR_NAME_HBA_MODE) == SN::ATTR_VALUE_HBA_MODE_ENABLE;
    // In HBA mode the host sees the physical drives themselves: logical
    // drives still on the controller would be cut off from their data.
    if (enable) {
        Core::DeviceFinder finder(device.getSharedThis());
        finder.addCriterion(Core::AttributePair(SN::ATTR_NAME_TYPE, Core::AttributeValue(SN::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
        if (finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
            return Settings::failedWithReason(SN::ATTR_VALUE_OPERATION_FAILURE_REASON_HAS_LOGICAL_DRIVES);
    }
    Settings::rewriteControllerParameters(device, result, [given, enable](CONTROLLER_PARAMETERS& block) {
        if (!given)
            return false;
        block.bNVRAMFlags = static_cast<std::uint8_t>(enable ? block.bNVRAMFlags | HBA_MODE_BITS
                                                             : block.bNVRAMFlags & ~HBA_MODE_BITS);
        return true;
    });
    return result;
}

}  // namespace Operations
