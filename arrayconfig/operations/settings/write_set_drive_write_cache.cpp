#include "operations/settings/write_set_drive_write_cache.h"

#include "core/attributes.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/settings_support.h"

namespace Operations {

namespace {

constexpr std::uint8_t DRIVE_WRITE_CACHE_BIT = 0x01;

class WriteSetDriveWriteCacheFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = Settings::controllerSettingsFilter(device, false);
        if (result.isAvailable() &&
            !device->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }
};

}  // namespace

WriteSetDriveWriteCache::WriteSetDriveWriteCache() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetDriveWriteCache::~WriteSetDriveWriteCache() = default;

Common::string WriteSetDriveWriteCache::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE);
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
    static const char* const VALUES[] = {Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED,
                                         Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED};
    const bool enabled = device && device->hasAttributeWithValue(
                                       Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE,
                                       Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED);
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(Settings::enumerationClass(
        Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE, VALUES, 2,
        Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED,
        enabled ? Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED
                : Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED));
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
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const bool enable = getArgumentString(Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE) ==
                        Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED;
    Settings::rewriteControllerParameters(access, result, [enable](CONTROLLER_PARAMETERS& block) {
        block.bDriveConfigurationFlags = static_cast<std::uint8_t>(
            enable ? block.bDriveConfigurationFlags | DRIVE_WRITE_CACHE_BIT
                   : block.bDriveConfigurationFlags & ~DRIVE_WRITE_CACHE_BIT);
        return true;
    });
    return result;
}

}  // namespace Operations
