#include "operations/settings/write_set_drive_write_cache.h"

#include "core/attributes.h"
#include "operations/settings/settings_names.h"
#include "operations/settings_support.h"
#include "reads/controller_read_names.h"
#include "reads/read_names.h"

namespace Operations {

namespace {

constexpr std::uint8_t DRIVE_WRITE_CACHE_BIT = 0x01;

class WriteSetDriveWriteCacheFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = Settings::controllerSettingsFilter(device, false);
        if (result.isAvailable() && !device->hasAttribute(Core::ATTR_NAME_DRIVE_WRITE_CACHE))
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }
};

}  // namespace

WriteSetDriveWriteCache::WriteSetDriveWriteCache() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetDriveWriteCache::~WriteSetDriveWriteCache() = default;

Common::string WriteSetDriveWriteCache::getName() const
{
    return Common::string(Core::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE);
}

int WriteSetDriveWriteCache::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetDriveWriteCache::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetDriveWriteCacheFilter());
}

Common::shared_ptr<Core::Capability> WriteSetDriveWriteCache::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    static const char* const VALUES[] = {Core::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, Core::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED};
    const bool enabled =
        device && device->hasAttributeWithValue(Core::ATTR_NAME_DRIVE_WRITE_CACHE, Core::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED);
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(Settings::enumerationClass(
        Core::ATTR_NAME_DRIVE_WRITE_CACHE, VALUES, 2, Core::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED,
        enabled ? Core::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED : Core::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED));
    return root;
}

Core::OperationReturn WriteSetDriveWriteCache::visit(Schema::StorageSystem& device)
{
    return execute(device);
}

Core::OperationReturn WriteSetDriveWriteCache::visit(Schema::ArrayController& device)
{
    return execute(device);
}

Core::OperationReturn WriteSetDriveWriteCache::execute(BMICDevice& access)
{
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    const bool enable = getArgumentString(Core::ATTR_NAME_DRIVE_WRITE_CACHE) == Core::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED;
    Settings::rewriteControllerParameters(access, result, [enable](CONTROLLER_PARAMETERS& block) {
        block.bDriveConfigurationFlags = static_cast<std::uint8_t>(
            enable ? block.bDriveConfigurationFlags | DRIVE_WRITE_CACHE_BIT
                   : block.bDriveConfigurationFlags & ~DRIVE_WRITE_CACHE_BIT);
        return true;
    });
    return result;
}

}  // namespace Operations
