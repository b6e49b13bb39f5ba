#include "operations/maintenance/write_flush_disable_cache.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "discovery/discovery_names.h"
#include "operations/maintenance/maintenance_names.h"
#include "operations/settings/settings_names.h"
#include "operations/settings_support.h"
#include "reads/controller_read_names.h"
#include "reads/read_names.h"
#include "schema/controller_status_filters.h"

namespace Operations {

namespace {

class FlushDisableCacheFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        if (!result.isAvailable())
            return result;
        if (!device->hasAttributeWithValue(Core::ATTR_NAME_CACHE_BOARD_PRESENT, Core::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT);
        // Only the controller that owns the cache may change it; one with no
        // partner at all has no redundancy state and owns it.
        if (device->hasAttribute(Core::ATTR_NAME_REDUNDANT_STATE) &&
            !device->hasAttributeWithValue(Core::ATTR_NAME_REDUNDANT_STATE, Core::ATTR_VALUE_REDUNDANT_STATE_ACTIVE) &&
            !device->hasAttributeWithValue(Core::ATTR_NAME_REDUNDANT_STATE, Core::ATTR_VALUE_REDUNDANT_STATE_PRIMARY))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER);
        return result;
    }
};

}  // namespace

WriteFlushDisableCache::WriteFlushDisableCache() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlushDisableCache::~WriteFlushDisableCache() = default;

Common::string WriteFlushDisableCache::getName() const
{
    return Common::string(Core::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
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
    static const char* const VALUES[] = {Core::ATTR_VALUE_CACHE_FLAG_DISABLE, Core::ATTR_VALUE_CACHE_FLAG_FLUSH};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(
        Settings::enumerationClass(Core::ATTR_NAME_CACHE_FLAG, VALUES, 2, Core::ATTR_VALUE_CACHE_FLAG_FLUSH, Common::string()));
    return root;
}

Core::OperationReturn WriteFlushDisableCache::visit(Schema::ArrayController& device)
{
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Core::ATTR_NAME_CACHE_FLAG)) {
        setArgumentStatus(Core::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Core::ATTR_NAME_CACHE_FLAG, result);
        return result;
    }
    FLUSH_DISABLE_CACHE block{};
    // Anything but the disable value flushes: flushing loses nothing.
    block.wDisableFlag = getArgumentString(Core::ATTR_NAME_CACHE_FLAG) == Core::ATTR_VALUE_CACHE_FLAG_DISABLE ? 1 : 0;
    SetControllerCommand<FlushDisableCacheTrait> command(block);
    sendCommandPublishStatus(command, device, result);
    return result;
}

}  // namespace Operations
