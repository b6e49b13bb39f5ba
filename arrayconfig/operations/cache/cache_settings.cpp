/*
 * Implements the operation that reads and changes the command cache's switches, at two levels: the
 * module root with its module-wide settings, and single controllers with their own cache. The
 * filter decides whether a device offers the operation, buildCapabilities lists the choices with
 * their default and current values, and visit turns the chosen arguments into a CacheMod call. All
 * three branch on the device's type attribute, and a storage system is handled by visiting the
 * array controllers below it. Settings travel in structures whose fields hold a question on the
 * way in and the answer on the way out. enableCacheModule runs the same operation from code, with
 * fixed arguments.
 */
#include "operations/cache/cache_settings.h"

#include "commands/command_cache.h"
#include "commands/device_access.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/cache_mod/array_controller.h"
#include "interface/cache_mod/mod_root.h"
#include "interface/cache_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/flash_support.h"

namespace CacheRoot = Interface::CacheMod::ModRoot;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using DevicePtr = Common::shared_ptr<Core::Device>;

// A field set to 0 asks, and the answer replaces it; 1 and 2 set the switch off and on. The value
// 4 is used here only in the contents field, as a request to clear.
constexpr std::uint8_t SETTINGS_ASK = 0;
constexpr std::uint8_t SETTINGS_OFF = 1;
constexpr std::uint8_t SETTINGS_ON = 2;
constexpr std::uint8_t SETTINGS_CLEAR_WITH_CHILDREN = 4;

// Gives SETTINGS_ON for the enabled text and SETTINGS_OFF otherwise, but not SETTINGS_ASK. A
// caller that wants an absent argument to leave the setting alone must therefore test hasArgument
// first, as visit does for the module's optional switches.
std::uint8_t cacheSwitchValue(const Core::DeviceOperation& operation, const char* name, const char* enabled)
{
    return operation.hasArgumentWithValue(name, enabled) ? SETTINGS_ON : SETTINGS_OFF;
}

// Matches on the array controller type alone, so controllers of the non-Brivane type are not in
// the list. It is empty when nothing below the device matches.
Common::list<DevicePtr> cachedControllersBelow(const DevicePtr& device)
{
    Common::list<DevicePtr> found;
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

// Shared by the single-controller and storage-system paths of visit. The switch argument is
// required, and without it the status names the missing argument and no CacheMod call is made.
Core::OperationReturn applyDeviceCacheArguments(const Core::DeviceOperation& operation, void* handle)
{
    if (!operation.hasArgument(Interface::CacheMod::ArrayController::ATTR_NAME_DEVICE_CACHE))
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::CacheMod::ArrayController::ATTR_NAME_DEVICE_CACHE);
    CacheMod::DeviceCacheSettings settings{handle, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
    settings.deviceCache = cacheSwitchValue(operation, Interface::CacheMod::ArrayController::ATTR_NAME_DEVICE_CACHE,
                                            Interface::CacheMod::ArrayController::ATTR_VALUE_DEVICE_CACHE_ENABLED);
    // A clear request counts only together with switching the cache on. Enabled plus clear sends
    // deviceCache 2 and contents 4; disabled plus clear sends deviceCache 1 and leaves contents at
    // 0, a mere question.
    if (settings.deviceCache == SETTINGS_ON &&
        operation.hasArgumentWithValue(Interface::CacheMod::ArrayController::ATTR_NAME_CLEAR_DEVICE_CACHE,
                                       Interface::CacheMod::ArrayController::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE))
        settings.contents = SETTINGS_CLEAR_WITH_CHILDREN;
    CacheMod::deviceCacheSettings(&settings);
    return Core::OperationReturn();
}

Capability closedCacheClass(const char* name)
{
    return cacheStringClass(name, QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
}

// A switch class: the off value first, then the on value.
Capability cacheSwitchClass(const char* name, const char* off, const char* on, bool onIsDefault, std::uint8_t answer)
{
    Capability cls = closedCacheClass(name);
    // One of the two values is the default, whatever the answer. With onIsDefault true and answer
    // 1, off is published as current and on as default; an answer still at 0 marks neither as
    // current.
    addCacheInstance(cls, off, !onIsDefault, answer == SETTINGS_OFF);
    addCacheInstance(cls, on, onIsDefault, answer == SETTINGS_ON);
    return cls;
}

// Decides where the operation is offered. A remote device is refused before its type is looked at,
// and the later checks run from cheap attribute tests to CacheMod queries, each with its own
// reason for refusal.
class WriteCacheSettingsFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        const Common::string type = device->getValueString(QorlDevice::ATTR_NAME_TYPE);
        // The root is accepted without asking whether the cache is on. Were it held to the check
        // below, a disabled cache could not be enabled again through this operation.
        if (type == Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT)
            return result;
        if (type != Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER &&
            type != Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
            type != Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        CacheMod::CacheModuleSettings module{SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
        CacheMod::moduleSettings(&module);
        // Settings of a single controller are offered only while the module's cache is on, so the
        // user is told to look at the module before the device is queried.
        if (module.cacheMod != SETTINGS_ON)
            return result.setUnavailableReason(
                Interface::CacheMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED);
        CacheMod::DeviceCacheSettings settings{cacheHandleOf(*device), SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
        // A nonzero return from the query is reported as a device that is not yet cached; the
        // answered fields themselves don't matter here.
        if (CacheMod::deviceCacheSettings(&settings) != 0)
            return result.setUnavailableReason(
                Interface::CacheMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED);
        return result;
    }
};

}  // namespace

// Fixes the traits shared by the cache classes, a string type with one absolute value, and leaves
// the name and range to the caller. It stands outside the unnamed namespace, so other sources can
// link to it; closedCacheClass is the shorthand used here.
Capability cacheStringClass(const char* name, const char* range)
{
    return Capability(new CapabilityClass(
        Core::AttributeValue(name),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE), Core::AttributeValue(range)));
}

// Adds one selectable value beneath the class. The default and current flags are independent, so a
// value can carry both, either or neither.
void addCacheInstance(Capability& cls, const char* value, bool isDefault, bool isCurrent)
{
    cls->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent)));
}

// Picks the access interface by the device's type, since non-Brivane controllers reach their
// handle through a different class from the others. The result is null when the device does not
// implement the interface expected for its type.
void* cacheHandleOf(Core::Device& device)
{
    if (device.getValueString(QorlDevice::ATTR_NAME_TYPE) ==
        Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER) {
        auto* access = dynamic_cast<ConcreteVQDevice*>(&device);
        return access != nullptr ? access->handle() : nullptr;
    }
    auto* access = dynamic_cast<ConcreteBMICDevice*>(&device);
    return access != nullptr ? access->handle() : nullptr;
}

// Switches the module's cache on through the ordinary operation, so the argument checks in visit
// apply here too. A null root, or one that does not have the operation, is left untouched.
void enableCacheModule(const DevicePtr& root)
{
    if (!root || !root->hasOperation(Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS))
        return;
    Common::shared_ptr<Core::DeviceOperation> operation =
        root->getOperation(Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS);
    auto set = [&](const char* name, const char* value) {
        // All three arguments set through this helper are needed: visit refuses to enable the
        // cache if the device default or the virtual state is missing. Virtual state is disabled
        // here, which is also what the handler in cache_registration.cpp requires before it clears
        // a controller's replies.
        operation->setArgument({Core::DeviceOperation::eActionApply, {name, Core::AttributeValue(value)}});
    };
    set(CacheRoot::ATTR_NAME_CACHEMOD, CacheRoot::ATTR_VALUE_CACHEMOD_ENABLED);
    set(CacheRoot::ATTR_NAME_DEVICE_CACHE_DEFAULT, CacheRoot::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
    set(CacheRoot::ATTR_NAME_VIRTUAL_STATE, CacheRoot::ATTR_VALUE_VIRTUAL_STATE_DISABLED);
    root->performOperation(operation);
}

WriteCacheSettings::WriteCacheSettings() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteCacheSettings::~WriteCacheSettings() = default;

Common::string WriteCacheSettings::getName() const
{
    return Common::string(Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS);
}

int WriteCacheSettings::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCacheSettings::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteCacheSettingsFilter());
}

// Builds a tree of classes and their values from the settings in force. A null device gives an
// empty root capability, not a null pointer.
Common::shared_ptr<Core::Capability> WriteCacheSettings::buildCapabilities(DevicePtr device)
{
    Capability root(new Core::Capability());
    if (!device)
        return root;
    if (device->getValueString(QorlDevice::ATTR_NAME_TYPE) ==
        Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT) {
        // The query comes first because its answers mark the current values. The defaults
        // published below are cache on, virtual state off and device cache on, the same three
        // choices that enableCacheModule makes.
        CacheMod::CacheModuleSettings module{SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
        CacheMod::moduleSettings(&module);
        root->publishCapability(cacheSwitchClass(CacheRoot::ATTR_NAME_CACHEMOD,
                                                 CacheRoot::ATTR_VALUE_CACHEMOD_DISABLED,
                                                 CacheRoot::ATTR_VALUE_CACHEMOD_ENABLED, true,
                                                 module.cacheMod));
        root->publishCapability(cacheSwitchClass(CacheRoot::ATTR_NAME_VIRTUAL_STATE,
                                                 CacheRoot::ATTR_VALUE_VIRTUAL_STATE_DISABLED,
                                                 CacheRoot::ATTR_VALUE_VIRTUAL_STATE_ENABLED, false,
                                                 module.virtualState));
        root->publishCapability(cacheSwitchClass(CacheRoot::ATTR_NAME_DEVICE_CACHE_DEFAULT,
                                                 CacheRoot::ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED,
                                                 CacheRoot::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED,
                                                 true, module.deviceCacheDefault));
        return root;
    }
    CacheMod::DeviceCacheSettings settings{cacheHandleOf(*device), SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ASK};
    CacheMod::deviceCacheSettings(&settings);
    root->publishCapability(cacheSwitchClass(Interface::CacheMod::ArrayController::ATTR_NAME_DEVICE_CACHE,
                                             Interface::CacheMod::ArrayController::ATTR_VALUE_DEVICE_CACHE_DISABLED,
                                             Interface::CacheMod::ArrayController::ATTR_VALUE_DEVICE_CACHE_ENABLED,
                                             true, settings.deviceCache));
    // Clearing is offered only when the device answers 2 for contents. In this field 2 is an
    // answer, while the request to clear that visit later sends is 4.
    if (settings.contents == SETTINGS_ON) {
        Capability clear = closedCacheClass(Interface::CacheMod::ArrayController::ATTR_NAME_CLEAR_DEVICE_CACHE);
        // Neither value is marked current, because clearing is an action and not a lasting state.
        // False is the default, so a clear has to be chosen.
        addCacheInstance(clear, Interface::CacheMod::ArrayController::ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE, true, false);
        addCacheInstance(clear, Interface::CacheMod::ArrayController::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE, false, false);
        root->publishCapability(clear);
    }
    return root;
}

// Checks the arguments, then sends the settings for the root, for each array controller of a
// storage system, or for one controller. Another type gets the initial, successful result and no
// call.
Core::OperationReturn WriteCacheSettings::visit(Core::Device& device)
{
    Core::OperationReturn result;
    const Common::string type = device.getValueString(QorlDevice::ATTR_NAME_TYPE);
    if (type == Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT) {
        if (!hasArgument(CacheRoot::ATTR_NAME_CACHEMOD))
            return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                                CacheRoot::ATTR_NAME_CACHEMOD);
        const bool enabling = hasArgumentWithValue(CacheRoot::ATTR_NAME_CACHEMOD,
                                                   CacheRoot::ATTR_VALUE_CACHEMOD_ENABLED);
        // Turning the cache off needs only the CACHEMOD argument; turning it on needs the other
        // two as well. The first one found missing is the one reported, and the module is not
        // called.
        if (enabling && !hasArgument(CacheRoot::ATTR_NAME_DEVICE_CACHE_DEFAULT))
            result =
                FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             CacheRoot::ATTR_NAME_DEVICE_CACHE_DEFAULT);
        else if (enabling && !hasArgument(CacheRoot::ATTR_NAME_VIRTUAL_STATE))
            result =
                FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             CacheRoot::ATTR_NAME_VIRTUAL_STATE);
        if (!result.isSuccess())
            return result;
        // Inheritance is always asked for: it is on exactly while the cache is.
        CacheMod::CacheModuleSettings module{enabling ? SETTINGS_ON : SETTINGS_OFF, SETTINGS_ASK, SETTINGS_ASK, SETTINGS_ON};
        // When the cache is being disabled these two arguments may be absent, and their fields
        // then stay questions. Enabling with virtual state disabled and device default enabled
        // sends cacheMod 2, virtualState 1 and deviceCacheDefault 2.
        if (hasArgument(CacheRoot::ATTR_NAME_VIRTUAL_STATE))
            module.virtualState = cacheSwitchValue(*this, CacheRoot::ATTR_NAME_VIRTUAL_STATE,
                                                   CacheRoot::ATTR_VALUE_VIRTUAL_STATE_ENABLED);
        if (hasArgument(CacheRoot::ATTR_NAME_DEVICE_CACHE_DEFAULT))
            module.deviceCacheDefault =
                cacheSwitchValue(*this, CacheRoot::ATTR_NAME_DEVICE_CACHE_DEFAULT,
                                 CacheRoot::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
        CacheMod::moduleSettings(&module);
        return result;
    }
    if (type == Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
        // Each pass replaces the result, but the only failure applyDeviceCacheArguments returns
        // depends on the arguments, which are the same for every controller. With no controllers
        // below, the initial result is returned and the arguments go unchecked.
        for (const DevicePtr& controller : cachedControllersBelow(device.getSharedThis()))
            result = applyDeviceCacheArguments(*this, cacheHandleOf(*controller));
        return result;
    }
    if (type == Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER ||
        type == Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER)
        return applyDeviceCacheArguments(*this, cacheHandleOf(device));
    return result;
}

}  // namespace Operations
