#include "operations/cache/cache_state_operations.h"

#include <cstdint>

#include "commands/command_cache.h"
#include "common/cache_serialization.h"
#include "core/attributes.h"
#include "interface/cache_mod/array_controller.h"
#include "interface/cache_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/cache/cache_settings.h"
#include "operations/flash_support.h"

namespace CacheReason = Interface::CacheMod::UnavailableOperationReason;

namespace Operations {

namespace {

using DevicePtr = Common::shared_ptr<Core::Device>;

constexpr std::uint8_t CACHE_ASK = 0;
constexpr std::uint8_t CACHE_ON = 2;

enum class CacheStateOperation { SERIALIZATION, SAVE, TRANSACTION };

bool isModRoot(const Core::Device& device)
{
    return device.getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE) ==
           Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
}

Core::OperationReturn failureUnless(bool succeeded)
{
    return succeeded ? Core::OperationReturn()
                     : Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
}

// What the three filters share, and the save's own steps after it.
class CacheStateFilter : public Core::Filter {
public:
    explicit CacheStateFilter(CacheStateOperation operation) : m_operation(operation) {}

    Core::FilterReturn apply(DevicePtr device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        const Common::string type = device->getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE);
        const bool modRoot = type == Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
        if (!(modRoot && m_operation == CacheStateOperation::SERIALIZATION) &&
            type != Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER &&
            type != Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        CacheMod::CacheModuleSettings module{CACHE_ASK, CACHE_ASK, CACHE_ASK, CACHE_ASK};
        CacheMod::moduleSettings(&module);
        if (module.cacheMod != CACHE_ON)
            return result.setUnavailableReason(CacheReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED);
        if (modRoot)
            return result;
        void* handle = cacheHandleOf(*device);
        CacheMod::DeviceCacheSettings settings{handle, CACHE_ASK, CACHE_ASK, CACHE_ASK};
        if (CacheMod::deviceCacheSettings(&settings) != 0)
            return result.setUnavailableReason(CacheReason::ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED);
        if (m_operation != CacheStateOperation::SAVE)
            return result;
        if (module.virtualState != CACHE_ON)
            return result.setUnavailableReason(CacheReason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_DISABLED);
        std::uint16_t unsaved = 0;
        if (CacheMod::hasUnsavedCommands(handle, &unsaved, nullptr) != 0 || unsaved == 0)
            return result.setUnavailableReason(CacheReason::ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY);
        return result;
    }

private:
    CacheStateOperation m_operation;
};

Common::shared_ptr<Core::Filter> cacheStateFilter(CacheStateOperation operation)
{
    return Common::shared_ptr<Core::Filter>(new CacheStateFilter(operation));
}

}  // namespace

WriteCacheSerialization::WriteCacheSerialization() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteCacheSerialization::~WriteCacheSerialization() = default;

Common::string WriteCacheSerialization::getName() const
{
    return Common::string(Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SERIALIZATION);
}

int WriteCacheSerialization::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCacheSerialization::pFilterImpl() const
{
    return cacheStateFilter(CacheStateOperation::SERIALIZATION);
}

Common::shared_ptr<Core::Capability> WriteCacheSerialization::buildCapabilities(DevicePtr)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> fileName =
        cacheStringClass(Interface::CacheMod::ArrayController::ATTR_NAME_FILE_NAME,
                         Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
    addCacheInstance(fileName, "", true, false);
    root->publishCapability(fileName);
    return root;
}

Core::OperationReturn WriteCacheSerialization::visit(Core::Device& device)
{
    if (!hasArgument(Interface::CacheMod::ArrayController::ATTR_NAME_FILE_NAME))
        return FlashSupport::argumentResult(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::CacheMod::ArrayController::ATTR_NAME_FILE_NAME);
    const Common::string fileName = getArgumentString(Interface::CacheMod::ArrayController::ATTR_NAME_FILE_NAME);
    const std::uint32_t status =
        isModRoot(device) ? serializeCacheToFile(fileName.c_str())
                          : serializeDeviceCacheToFile(reinterpret_cast<std::uint64_t>(cacheHandleOf(device)),
                                                       fileName.c_str());
    return failureUnless(status == 0);
}

WriteSaveVirtualState::WriteSaveVirtualState() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteSaveVirtualState::~WriteSaveVirtualState() = default;

Common::string WriteSaveVirtualState::getName() const
{
    return Common::string(Interface::CacheMod::ArrayController::OPERATION_WRITE_SAVE_VIRTUAL_STATE);
}

int WriteSaveVirtualState::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSaveVirtualState::pFilterImpl() const
{
    return cacheStateFilter(CacheStateOperation::SAVE);
}

Core::OperationReturn WriteSaveVirtualState::visit(Core::Device& device)
{
    return failureUnless(CacheMod::saveVirtualState(cacheHandleOf(device)) == 0);
}

WriteTransactionOptions::WriteTransactionOptions() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteTransactionOptions::~WriteTransactionOptions() = default;

Common::string WriteTransactionOptions::getName() const
{
    return Common::string(Interface::CacheMod::ArrayController::OPERATION_WRITE_TRANSACTION_SETTINGS);
}

int WriteTransactionOptions::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteTransactionOptions::pFilterImpl() const
{
    return cacheStateFilter(CacheStateOperation::TRANSACTION);
}

Common::shared_ptr<Core::Capability> WriteTransactionOptions::buildCapabilities(DevicePtr device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    if (!device)
        return root;
    Common::shared_ptr<Core::Capability> option =
        cacheStringClass(Interface::CacheMod::ArrayController::ATTR_NAME_TRANSACTION_OPTION,
                         Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    addCacheInstance(option, Interface::CacheMod::ArrayController::ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION,
                     false, false);
    std::uint32_t depth = 0;
    CacheMod::getTransactionDepth(cacheHandleOf(*device), &depth);
    if (depth != 0)
        addCacheInstance(option,
                         Interface::CacheMod::ArrayController::ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION,
                         false, false);
    root->publishCapability(option);
    return root;
}

Core::OperationReturn WriteTransactionOptions::visit(Core::Device& device)
{
    if (!hasArgument(Interface::CacheMod::ArrayController::ATTR_NAME_TRANSACTION_OPTION))
        return FlashSupport::argumentResult(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::CacheMod::ArrayController::ATTR_NAME_TRANSACTION_OPTION);
    void* handle = cacheHandleOf(device);
    if (hasArgumentWithValue(Interface::CacheMod::ArrayController::ATTR_NAME_TRANSACTION_OPTION,
                             Interface::CacheMod::ArrayController::ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION))
        return failureUnless(CacheMod::beginTransaction(handle) == 0);
    if (hasArgumentWithValue(Interface::CacheMod::ArrayController::ATTR_NAME_TRANSACTION_OPTION,
                             Interface::CacheMod::ArrayController::ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION))
        return failureUnless(CacheMod::rollbackTransaction(handle) == 0);
    // Any other text asks for nothing.
    return Core::OperationReturn();
}

}  // namespace Operations
