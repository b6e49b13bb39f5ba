#include "operations/settings/write_set_hba_mode.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/settings_support.h"
#include "schema/owning_controller.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

constexpr std::uint8_t HBA_MODE_BITS = 0x0C;

bool supportsHbaMode(const Settings::DevicePtr& controller)
{
    return controller && controller->hasAttributeWithValue(
                             StorageArrayController::ATTR_NAME_HBA_MODE_SUPPORTED,
                             StorageArrayController::ATTR_VALUE_HBA_MODE_SUPPORTED_TRUE);
}

class WriteSetHBAModeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!supportsHbaMode(Settings::arrayControllerAtOrBelow(findOwningController(device))))
            result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteSetHBAMode::WriteSetHBAMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetHBAMode::~WriteSetHBAMode() = default;

Common::string WriteSetHBAMode::getName() const
{
    return Common::string(StorageArrayController::OPERATION_WRITE_SET_HBA_MODE);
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
    static const char* const VALUES[] = {StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLE,
                                         StorageArrayController::ATTR_VALUE_HBA_MODE_DISABLE};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    if (!supportsHbaMode(device))
        return root;
    const bool enabled =
        device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                                      StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE);
    root->publishCapability(
        Settings::enumerationClass(StorageArrayController::ATTR_NAME_HBA_MODE, VALUES, 2,
                                   StorageArrayController::ATTR_VALUE_HBA_MODE_DISABLE,
                                   enabled ? StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLE
                                           : StorageArrayController::ATTR_VALUE_HBA_MODE_DISABLE));
    return root;
}

Core::OperationReturn WriteSetHBAMode::visit(Schema::ArrayController& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const bool given = hasArgument(StorageArrayController::ATTR_NAME_HBA_MODE);
    const bool enable = getArgumentString(StorageArrayController::ATTR_NAME_HBA_MODE) ==
                        StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLE;
    // In HBA mode the host sees the physical drives themselves: logical
    // drives still on the controller would be cut off from their data.
    if (enable) {
        Core::DeviceFinder finder(device.getSharedThis());
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
        if (finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
            return Settings::failedWithReason(
                Interface::QORLMod::OperationReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_HAS_LOGICAL_DRIVES);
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
