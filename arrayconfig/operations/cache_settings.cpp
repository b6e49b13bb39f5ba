/*
 * Offers, describes and carries out the cache settings operation, for the module as a whole and
 * for single controllers. The filter decides whether a device may have the operation,
 * buildCapabilities lists the choices with their current state, and visit applies the chosen
 * arguments. They share one convention: a settings struct filled with ASK reads the state, while
 * ON, OFF or CLEAR_WITH_CHILDREN in a field requests a change. The mod root carries the
 * module-wide switches, and the other device types carry a switch of their own, reached through
 * the handle from cacheHandleOf.
 */
#include "operations/cache_settings.h"

#include "commands/command_cache.h"
#include "commands/device_access.h"
#include "core/device_finder.h"
#include "operations/cache_names.h"
#include "operations/flash_names.h"
#include "operations/flash_support.h"

namespace Operations {

namespace {

namespace N = CacheNames;
using Capability = Common::shared_ptr<Core::Capability>;
using DevicePtr = Common::shared_ptr<Core::Device>;

constexpr std::uint8_t ASK = 0;
constexpr std::uint8_t OFF = 1;
constexpr std::uint8_t ON = 2;
constexpr std::uint8_t CLEAR_WITH_CHILDREN = 4;

// A missing argument gives OFF just as a disabled one does, so callers that must tell them apart
// check hasArgument first.
std::uint8_t switchValue(const Core::DeviceOperation& operation, const char* name, const char* enabled)
{
    return operation.hasArgumentWithValue(name, enabled) ? ON : OFF;
}

Common::list<DevicePtr> controllersBelow(const DevicePtr& device)
{
    Common::list<DevicePtr> found;
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(N::ATTR_NAME_TYPE, Core::AttributeValue(N::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

// Turns the device cache of one controller on or off, and clears its contents if asked. Nothing is
// sent when the device cache argument is missing; the result then names that argument.
Core::OperationReturn applyDeviceCacheArguments(const Core::DeviceOperation& operation, void* handle)
{
    if (!operation.hasArgument(N::ATTR_NAME_DEVICE_CACHE))
        return FlashSupport::argumentResult(FlashNames::ATTR_VALUE_STATUS_ARGUMENT_MISSING, N::ATTR_NAME_DEVICE_CACHE);
    CacheMod::DeviceCacheSettings settings{handle, ASK, ASK, ASK};
    settings.deviceCache = switchValue(operation, N::ATTR_NAME_DEVICE_CACHE, N::ATTR_VALUE_DEVICE_CACHE_ENABLED);
    // Clearing is honoured only together with switching on. With the cache argument set to
    // disabled, a clear request is ignored and contents stays ASK.
    if (settings.deviceCache == ON &&
        operation.hasArgumentWithValue(N::ATTR_NAME_CLEAR_DEVICE_CACHE, N::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE))
        settings.contents = CLEAR_WITH_CHILDREN;
    CacheMod::deviceCacheSettings(&settings);
    return Core::OperationReturn();
}

Capability stringClass(const char* name)
{
    return Capability(new CapabilityClass(
        Core::AttributeValue(name), Core::AttributeValue(FlashNames::ATTR_VALUE_INSTANCE_TYPE_STRING),
        Core::AttributeValue(FlashNames::ATTR_VALUE_CARDINALITY_SINGLE),
        Core::AttributeValue(FlashNames::ATTR_VALUE_ACTION_ABSOLUTE),
        Core::AttributeValue(FlashNames::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

// The instance is published into the class passed in, so the order of calls is the order in which
// the values are listed.
void addInstance(Capability& cls, const char* value, bool isDefault, bool isCurrent)
{
    cls->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent)));
}

// A switch class: the off value first, then the on value.
Capability switchClass(const char* name, const char* off, const char* on, bool onIsDefault, std::uint8_t answer)
{
    // Exactly one value is the default, but the current one depends on the answer: 2 (ON) marks
    // the on value, 1 (OFF) the off value, and an answer still at 0 (ASK) marks neither.
    Capability cls = stringClass(name);
    addInstance(cls, off, !onIsDefault, answer == OFF);
    addInstance(cls, on, onIsDefault, answer == ON);
    return cls;
}

// Checks run from the cheapest attribute tests to the calls into the cache module. A result
// returned without an unavailable reason means the operation is offered.
class WriteCacheSettingsFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(N::ATTR_NAME_LOCATION, N::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(N::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        const Common::string type = device->getValueString(N::ATTR_NAME_TYPE);
        // The mod root is accepted before the module state is looked at. It is where the module
        // gets switched on, so testing cacheMod first would hide the operation exactly when it is
        // needed.
        if (type == N::ATTR_VALUE_TYPE_MOD_ROOT)
            return result;
        if (type != N::ATTR_VALUE_TYPE_ARRAY_CONTROLLER && type != N::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
            type != N::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)
            return result.setUnavailableReason(N::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        CacheMod::CacheModuleSettings module{ASK, ASK, ASK, ASK};
        CacheMod::moduleSettings(&module);
        // With the module off a controller's own switch is not offered, and the reason tells the
        // user to look at the module first.
        if (module.cacheMod != ON)
            return result.setUnavailableReason(N::ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED);
        CacheMod::DeviceCacheSettings settings{cacheHandleOf(*device), ASK, ASK, ASK};
        // A non-zero return from this pure query means there are no settings to show for the
        // device yet.
        if (CacheMod::deviceCacheSettings(&settings) != 0)
            return result.setUnavailableReason(N::ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED);
        return result;
    }
};

}  // namespace

// The two device families keep their handle behind different access classes, so the type attribute
// picks the cast. The result is null when the object does not have the class its type calls for.
void* cacheHandleOf(Core::Device& device)
{
    if (device.getValueString(N::ATTR_NAME_TYPE) == N::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER) {
        auto* access = dynamic_cast<ConcreteVQDevice*>(&device);
        return access != nullptr ? access->handle() : nullptr;
    }
    auto* access = dynamic_cast<ConcreteBMICDevice*>(&device);
    return access != nullptr ? access->handle() : nullptr;
}

// Switches the module on through the regular operation, so the same argument checks apply as for a
// user's request. A null root, or one without the operation, is left alone.
void enableCacheModule(const DevicePtr& root)
{
    if (!root || !root->hasOperation(N::OPERATION_WRITE_CACHE_SETTINGS))
        return;
    Common::shared_ptr<Core::DeviceOperation> operation = root->getOperation(N::OPERATION_WRITE_CACHE_SETTINGS);
    // All three arguments are needed, because visit refuses to enable the module without the
    // default and the virtual state. Virtual state is set to disabled, which is also the state the
    // reenumeration handler requires before it flushes a controller.
    auto set = [&](const char* name, const char* value) {
        operation->setArgument({Core::DeviceOperation::eActionApply, {name, Core::AttributeValue(value)}});
    };
    set(N::ATTR_NAME_CACHEMOD, N::ATTR_VALUE_CACHEMOD_ENABLED);
    set(N::ATTR_NAME_DEVICE_CACHE_DEFAULT, N::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
    set(N::ATTR_NAME_VIRTUAL_STATE, N::ATTR_VALUE_VIRTUAL_STATE_DISABLED);
    root->performOperation(operation);
}

WriteCacheSettings::WriteCacheSettings() : Core::DeviceOperation(7) {}

WriteCacheSettings::~WriteCacheSettings() = default;

Common::string WriteCacheSettings::getName() const
{
    return Common::string(N::OPERATION_WRITE_CACHE_SETTINGS);
}

int WriteCacheSettings::getKind() const
{
    return 1;
}

Common::shared_ptr<Core::Filter> WriteCacheSettings::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteCacheSettingsFilter());
}

// Builds the tree of choices for a device. The mod root gets three module switches, other devices
// get the device cache switch and perhaps a clear choice, and a null device gets an empty tree.
Common::shared_ptr<Core::Capability> WriteCacheSettings::buildCapabilities(DevicePtr device)
{
    Capability root(new Core::Capability());
    if (!device)
        return root;
    if (device->getValueString(N::ATTR_NAME_TYPE) == N::ATTR_VALUE_TYPE_MOD_ROOT) {
        CacheMod::CacheModuleSettings module{ASK, ASK, ASK, ASK};
        CacheMod::moduleSettings(&module);
        root->publishCapability(switchClass(N::ATTR_NAME_CACHEMOD, N::ATTR_VALUE_CACHEMOD_DISABLED,
                                            N::ATTR_VALUE_CACHEMOD_ENABLED, true, module.cacheMod));
        root->publishCapability(switchClass(N::ATTR_NAME_VIRTUAL_STATE, N::ATTR_VALUE_VIRTUAL_STATE_DISABLED,
                                            N::ATTR_VALUE_VIRTUAL_STATE_ENABLED, false, module.virtualState));
        root->publishCapability(switchClass(N::ATTR_NAME_DEVICE_CACHE_DEFAULT, N::ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED,
                                            N::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED, true, module.deviceCacheDefault));
        return root;
    }
    // The fields start as ASK, so if the query fills nothing in, the switch is still published but
    // with no current value.
    CacheMod::DeviceCacheSettings settings{cacheHandleOf(*device), ASK, ASK, ASK};
    CacheMod::deviceCacheSettings(&settings);
    root->publishCapability(switchClass(N::ATTR_NAME_DEVICE_CACHE, N::ATTR_VALUE_DEVICE_CACHE_DISABLED,
                                        N::ATTR_VALUE_DEVICE_CACHE_ENABLED, true, settings.deviceCache));
    // Clearing is offered only when the cache reports contents. Neither value is marked current
    // because clearing is an action and not a state; false is the default.
    if (settings.contents == ON) {
        Capability clear = stringClass(N::ATTR_NAME_CLEAR_DEVICE_CACHE);
        addInstance(clear, N::ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE, true, false);
        addInstance(clear, N::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE, false, false);
        root->publishCapability(clear);
    }
    return root;
}

// Dispatches on the device type. A type not handled here gets the default result and no setting is
// changed.
Core::OperationReturn WriteCacheSettings::visit(Core::Device& device)
{
    Core::OperationReturn result;
    const Common::string type = device.getValueString(N::ATTR_NAME_TYPE);
    if (type == N::ATTR_VALUE_TYPE_MOD_ROOT) {
        if (!hasArgument(N::ATTR_NAME_CACHEMOD))
            return FlashSupport::argumentResult(FlashNames::ATTR_VALUE_STATUS_ARGUMENT_MISSING, N::ATTR_NAME_CACHEMOD);
        const bool enabling = hasArgumentWithValue(N::ATTR_NAME_CACHEMOD, N::ATTR_VALUE_CACHEMOD_ENABLED);
        // Enabling needs both further arguments, disabling needs neither. Only the first missing
        // one is named: with just the cachemod argument set to enabled, the result names the
        // device cache default.
        if (enabling && !hasArgument(N::ATTR_NAME_DEVICE_CACHE_DEFAULT))
            result = FlashSupport::argumentResult(FlashNames::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                                  N::ATTR_NAME_DEVICE_CACHE_DEFAULT);
        else if (enabling && !hasArgument(N::ATTR_NAME_VIRTUAL_STATE))
            result = FlashSupport::argumentResult(FlashNames::ATTR_VALUE_STATUS_ARGUMENT_MISSING, N::ATTR_NAME_VIRTUAL_STATE);
        if (!result.isSuccess())
            return result;
        // Inheritance is always asked for: it is on exactly while the cache is.
        CacheMod::CacheModuleSettings module{enabling ? ON : OFF, ASK, ASK, ON};
        // An argument left out, possible only when disabling, stays ASK, so the module is not
        // asked to change that setting.
        if (hasArgument(N::ATTR_NAME_VIRTUAL_STATE))
            module.virtualState = switchValue(*this, N::ATTR_NAME_VIRTUAL_STATE, N::ATTR_VALUE_VIRTUAL_STATE_ENABLED);
        if (hasArgument(N::ATTR_NAME_DEVICE_CACHE_DEFAULT))
            module.deviceCacheDefault =
                switchValue(*this, N::ATTR_NAME_DEVICE_CACHE_DEFAULT, N::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
        CacheMod::moduleSettings(&module);
        return result;
    }
    if (type == N::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
        // The same arguments go to every array controller below the storage system. Without any
        // controller the default result is returned.
        for (const DevicePtr& controller : controllersBelow(device.getSharedThis()))
            result = applyDeviceCacheArguments(*this, cacheHandleOf(*controller));
        return result;
    }
    if (type == N::ATTR_VALUE_TYPE_ARRAY_CONTROLLER || type == N::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)
        return applyDeviceCacheArguments(*this, cacheHandleOf(device));
    return result;
}

}  // namespace Operations
