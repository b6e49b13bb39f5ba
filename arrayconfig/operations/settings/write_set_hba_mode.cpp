#include "operations/settings/write_set_hba_mode.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "operations/settings/settings_names.h"
#include "operations/settings_support.h"
#include "schema/array_controller.h"
#include "schema/device_types.h"
#include "schema/owning_controller.h"
#include "schema/unavailable_reasons.h"

namespace Operations {

namespace {

constexpr std::uint8_t HBA_MODE_BITS = 0x0C;

bool supportsHbaMode(const Settings::DevicePtr& controller)
{
    return controller &&
           controller->hasAttributeWithValue(Core::ATTR_NAME_HBA_MODE_SUPPORTED, Core::ATTR_VALUE_HBA_MODE_SUPPORTED_TRUE);
}

class WriteSetHBAModeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!supportsHbaMode(Settings::arrayControllerAtOrBelow(findOwningController(device))))
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteSetHBAMode::WriteSetHBAMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetHBAMode::~WriteSetHBAMode() = default;

Common::string WriteSetHBAMode::getName() const
{
    return Common::string(Core::OPERATION_WRITE_SET_HBA_MODE);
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
    static const char* const VALUES[] = {Core::ATTR_VALUE_HBA_MODE_ENABLE, Core::ATTR_VALUE_HBA_MODE_DISABLE};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    if (!supportsHbaMode(device))
        return root;
    const bool enabled = device->hasAttributeWithValue(Core::ATTR_NAME_HBA_MODE_ENABLED, Core::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
    root->publishCapability(Settings::enumerationClass(Core::ATTR_NAME_HBA_MODE, VALUES, 2, Core::ATTR_VALUE_HBA_MODE_DISABLE,
                                                       enabled ? Core::ATTR_VALUE_HBA_MODE_ENABLE
                                                               : Core::ATTR_VALUE_HBA_MODE_DISABLE));
    return root;
}

Core::OperationReturn WriteSetHBAMode::visit(Schema::ArrayController& device)
{
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    const bool given = hasArgument(Core::ATTR_NAME_HBA_MODE);
    const bool enable = getArgumentString(Core::ATTR_NAME_HBA_MODE) == Core::ATTR_VALUE_HBA_MODE_ENABLE;
    // In HBA mode the host sees the physical drives themselves: logical
    // drives still on the controller would be cut off from their data.
    if (enable) {
        Core::DeviceFinder finder(device.getSharedThis());
        finder.addCriterion(Core::AttributePair(Core::ATTR_NAME_TYPE, Core::AttributeValue(Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
        if (finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
            return Settings::failedWithReason(Core::ATTR_VALUE_OPERATION_FAILURE_REASON_HAS_LOGICAL_DRIVES);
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
