#include "operations/cache/cache_settings.h"

#include "commands/command_cache.h"
#include "commands/command_names.h"
#include "commands/device_access.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "operations/cache/cache_names.h"
#include "operations/flash/flash_names.h"
#include "operations/flash_support.h"
#include "schema/array_controller.h"
#include "schema/device_types.h"

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using DevicePtr = Common::shared_ptr<Core::Device>;

constexpr std::uint8_t SETTINGS_ASK = 0;
constexpr std::uint8_t SETTINGS_OFF = 1;
constexpr std::uint8_t SETTINGS_ON = 2;
constexpr std::uint8_t SETTINGS_CLEAR_WITH_CHILDREN = 4;

std::uint8_t cacheSwitchValue(const Core::DeviceOperation& operation, const char* name, const char* enabled)
{
    return operation.hasArgumentWithValue(name, enabled) ? SETTINGS_ON : SETTINGS_OFF;
}

Common::list<DevicePtr> cachedControllersBelow(const DevicePtr& device)
{
    Common::list<DevicePtr> found;
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(Core::ATTR_NAME_TYPE, Core::AttributeValue(Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

Core::OperationReturn applyDeviceCacheArguments(const Core::DeviceOperation& operation, void* handle)
{
    if (!operation.hasArgument(Core::ATTR_NAME_DEVICE_CACHE))
        return FlashSupport::argumentResult(Core::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Core::ATTR_NAME_DEVICE_CACHE);
    CacheMod::DeviceCacheSettings settings{handle, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
    settings.deviceCache = cacheSwitchValue(operation, Core::ATTR_NAME_DEVICE_CACHE, Core::ATTR_VALUE_DEVICE_CACHE_ENABLED);
    if (settings.deviceCache == SETTINGS_ON &&
        operation.hasArgumentWithValue(Core::ATTR_NAME_CLEAR_DEVICE_CACHE, Core::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE))
        settings.contents = SETTINGS_CLEAR_WITH_CHILDREN;
    CacheMod::deviceCacheSettings(&settings);
    return Core::OperationReturn();
}

Capability closedCacheClass(const char* name)
{
    return cacheStringClass(name, Core::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
}

// A switch class: the off value first, then the on value.
Capability cacheSwitchClass(const char* name, const char* off, const char* on, bool onIsDefault, std::uint8_t answer)
{
    Capability cls = closedCacheClass(name);
    addCacheInstance(cls, off, !onIsDefault, answer == SETTINGS_OFF);
    addCacheInstance(cls, on, onIsDefault, answer == SETTINGS_ON);
    return cls;
}

class WriteCacheSettingsFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(Core::ATTR_NAME_LOCATION, Core::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        const Common::string type = device->getValueString(Core::ATTR_NAME_TYPE);
        if (type == Core::ATTR_VALUE_TYPE_MOD_ROOT)
            return result;
        if (type != Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER && type != Core::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
            type != Core::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        CacheMod::CacheModuleSettings module{SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
        CacheMod::moduleSettings(&module);
        if (module.cacheMod != SETTINGS_ON)
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED);
        CacheMod::DeviceCacheSettings settings{cacheHandleOf(*device), SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
        if (CacheMod::deviceCacheSettings(&settings) != 0)
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED);
        return result;
    }
};

}  // namespace

Capability cacheStringClass(const char* name, const char* range)
{
    return Capability(new CapabilityClass(
        Core::AttributeValue(name), Core::AttributeValue(Core::ATTR_VALUE_INSTANCE_TYPE_STRING),
        Core::AttributeValue(Core::ATTR_VALUE_CARDINALITY_SINGLE),
        Core::AttributeValue(Core::ATTR_VALUE_ACTION_ABSOLUTE), Core::AttributeValue(range)));
}

void addCacheInstance(Capability& cls, const char* value, bool isDefault, bool isCurrent)
{
    cls->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent)));
}

void* cacheHandleOf(Core::Device& device)
{
    if (device.getValueString(Core::ATTR_NAME_TYPE) == Core::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER) {
        auto* access = dynamic_cast<ConcreteVQDevice*>(&device);
        return access != nullptr ? access->handle() : nullptr;
    }
    auto* access = dynamic_cast<ConcreteBMICDevice*>(&device);
    return access != nullptr ? access->handle() : nullptr;
}

void enableCacheModule(const DevicePtr& root)
{
    if (!root || !root->hasOperation(Core::OPERATION_WRITE_CACHE_SETTINGS))
        return;
    Common::shared_ptr<Core::DeviceOperation> operation = root->getOperation(Core::OPERATION_WRITE_CACHE_SETTINGS);
    auto set = [&](const char* name, const char* value) {
        operation->setArgument({Core::DeviceOperation::eActionApply, {name, Core::AttributeValue(value)}});
    };
    set(Core::ATTR_NAME_CACHEMOD, Core::ATTR_VALUE_CACHEMOD_ENABLED);
    set(Core::ATTR_NAME_DEVICE_CACHE_DEFAULT, Core::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
    set(Core::ATTR_NAME_VIRTUAL_STATE, Core::ATTR_VALUE_VIRTUAL_STATE_DISABLED);
    root->performOperation(operation);
}

WriteCacheSettings::WriteCacheSettings() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteCacheSettings::~WriteCacheSettings() = default;

Common::string WriteCacheSettings::getName() const
{
    return Common::string(Core::OPERATION_WRITE_CACHE_SETTINGS);
}

int WriteCacheSettings::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCacheSettings::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteCacheSettingsFilter());
}

Common::shared_ptr<Core::Capability> WriteCacheSettings::buildCapabilities(DevicePtr device)
{
    Capability root(new Core::Capability());
    if (!device)
        return root;
    if (device->getValueString(Core::ATTR_NAME_TYPE) == Core::ATTR_VALUE_TYPE_MOD_ROOT) {
        CacheMod::CacheModuleSettings module{SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
        CacheMod::moduleSettings(&module);
        root->publishCapability(cacheSwitchClass(Core::ATTR_NAME_CACHEMOD, Core::ATTR_VALUE_CACHEMOD_DISABLED,
                                            Core::ATTR_VALUE_CACHEMOD_ENABLED, true, module.cacheMod));
        root->publishCapability(cacheSwitchClass(Core::ATTR_NAME_VIRTUAL_STATE, Core::ATTR_VALUE_VIRTUAL_STATE_DISABLED,
                                            Core::ATTR_VALUE_VIRTUAL_STATE_ENABLED, false, module.virtualState));
        root->publishCapability(cacheSwitchClass(Core::ATTR_NAME_DEVICE_CACHE_DEFAULT, Core::ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED,
                                            Core::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED, true, module.deviceCacheDefault));
        return root;
    }
    CacheMod::DeviceCacheSettings settings{cacheHandleOf(*device), SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
    CacheMod::deviceCacheSettings(&settings);
    root->publishCapability(cacheSwitchClass(Core::ATTR_NAME_DEVICE_CACHE, Core::ATTR_VALUE_DEVICE_CACHE_DISABLED,
                                        Core::ATTR_VALUE_DEVICE_CACHE_ENABLED, true, settings.deviceCache));
    if (settings.contents == SETTINGS_ON) {
        Capability clear = closedCacheClass(Core::ATTR_NAME_CLEAR_DEVICE_CACHE);
        addCacheInstance(clear, Core::ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE, true, false);
        addCacheInstance(clear, Core::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE, false, false);
        root->publishCapability(clear);
    }
    return root;
}

Core::OperationReturn WriteCacheSettings::visit(Core::Device& device)
{
    Core::OperationReturn result;
    const Common::string type = device.getValueString(Core::ATTR_NAME_TYPE);
    if (type == Core::ATTR_VALUE_TYPE_MOD_ROOT) {
        if (!hasArgument(Core::ATTR_NAME_CACHEMOD))
            return FlashSupport::argumentResult(Core::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Core::ATTR_NAME_CACHEMOD);
        const bool enabling = hasArgumentWithValue(Core::ATTR_NAME_CACHEMOD, Core::ATTR_VALUE_CACHEMOD_ENABLED);
        if (enabling && !hasArgument(Core::ATTR_NAME_DEVICE_CACHE_DEFAULT))
            result = FlashSupport::argumentResult(Core::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                                  Core::ATTR_NAME_DEVICE_CACHE_DEFAULT);
        else if (enabling && !hasArgument(Core::ATTR_NAME_VIRTUAL_STATE))
            result = FlashSupport::argumentResult(Core::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Core::ATTR_NAME_VIRTUAL_STATE);
        if (!result.isSuccess())
            return result;
        // Inheritance is always asked for: it is on exactly while the cache is.
        CacheMod::CacheModuleSettings module{enabling ? SETTINGS_ON : SETTINGS_OFF, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ON};
        if (hasArgument(Core::ATTR_NAME_VIRTUAL_STATE))
            module.virtualState = cacheSwitchValue(*this, Core::ATTR_NAME_VIRTUAL_STATE, Core::ATTR_VALUE_VIRTUAL_STATE_ENABLED);
        if (hasArgument(Core::ATTR_NAME_DEVICE_CACHE_DEFAULT))
            module.deviceCacheDefault =
                cacheSwitchValue(*this, Core::ATTR_NAME_DEVICE_CACHE_DEFAULT, Core::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
        CacheMod::moduleSettings(&module);
        return result;
    }
    if (type == Core::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
        for (const DevicePtr& controller : cachedControllersBelow(device.getSharedThis()))
            result = applyDeviceCacheArguments(*this, cacheHandleOf(*controller));
        return result;
    }
    if (type == Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER || type == Core::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)
        return applyDeviceCacheArguments(*this, cacheHandleOf(device));
    return result;
}

}  // namespace Operations
