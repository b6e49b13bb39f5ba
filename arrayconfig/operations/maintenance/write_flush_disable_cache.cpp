#include "operations/maintenance/write_flush_disable_cache.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

class FlushDisableCacheFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        if (!result.isAvailable())
            return result;
        if (!device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                                           Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT);
        // Only the controller that owns the cache may change it; one with no
        // partner at all has no redundancy state and owns it.
        if (device->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_REDUNDANT_STATE) &&
            !device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_REDUNDANT_STATE,
                                           Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE) &&
            !device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_REDUNDANT_STATE,
                                           Interface::StorageMod::ArrayController::ATTR_VALUE_REDUNDANT_STATE_PRIMARY))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER);
        return result;
    }
};

}  // namespace

WriteFlushDisableCache::WriteFlushDisableCache() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlushDisableCache::~WriteFlushDisableCache() = default;

Common::string WriteFlushDisableCache::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
}

int WriteFlushDisableCache::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlushDisableCache::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FlushDisableCacheFilter());
}

Common::shared_ptr<Core::Capability> WriteFlushDisableCache::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    static const char* const VALUES[] = {Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_DISABLE,
                                         Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_FLUSH};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(Settings::enumerationClass(
        Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG, VALUES, 2,
        Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_FLUSH, Common::string()));
    return root;
}

Core::OperationReturn WriteFlushDisableCache::visit(Schema::ArrayController& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG, result);
        return result;
    }
    FLUSH_DISABLE_CACHE block{};
    // Anything but the disable value flushes: flushing loses nothing.
    block.wDisableFlag = getArgumentString(Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG) ==
                                 Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_DISABLE
                             ? 1
                             : 0;
    SetControllerCommand<FlushDisableCacheTrait> command(block);
    sendCommandPublishStatus(command, device, result);
    return result;
}

}  // namespace Operations
