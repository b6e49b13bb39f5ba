/*
 * Registers the cache settings operation for four device classes and hooks cache clearing into
 * reenumeration. The provide function sets its guard, offers the operation's creator, runs the
 * registration steps and then subscribes one handler. On each later event the handler works out
 * which controllers are concerned and passes their handles to the flush function, which asks for
 * the current settings before it changes anything.
 */
#include "operations/cache_registration.h"

#include <iterator>

#include "commands/command_cache.h"
#include "commands/device_access.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "core/registration_steps.h"
#include "operations/cache_names.h"
#include "operations/cache_settings.h"

namespace Operations {

namespace {

namespace N = CacheNames;
namespace C = Core::RegisteredClasses;

const Core::RegistrationStep STEPS[] = {
    {&C::ArrayController, N::OPERATION_WRITE_CACHE_SETTINGS},
    {&C::ModRoot, N::OPERATION_WRITE_CACHE_SETTINGS},
    {&C::StorageSystem, N::OPERATION_WRITE_CACHE_SETTINGS},
    {&C::NonBrivaneController, N::OPERATION_WRITE_CACHE_SETTINGS},
};

constexpr std::uint8_t ASK = 0;
constexpr std::uint8_t ON = 2;
constexpr std::uint8_t OFF = 1;
constexpr std::uint8_t CLEAR_WITH_CHILDREN = 4;

// A reenumeration must see the controller as it is now: its replies kept
// from before are dropped, and the controller keeps its switch as its own.
void flushControllerCache(void* handle)
{
    // ASK fields come back holding the current state, so this call changes no setting.
    CacheMod::CacheModuleSettings module{ASK, ASK, ASK, ASK};
    CacheMod::moduleSettings(&module);
    if (module.cacheMod != ON || module.virtualState != OFF)
        return;
    CacheMod::DeviceCacheSettings settings{handle, ASK, ASK, ASK};
    if (CacheMod::deviceCacheSettings(&settings) != 0 || settings.deviceCache != ON)
        return;
    // The first call left deviceCache at ON, so sending the same struct again clears the contents
    // and keeps the switch on.
    settings.contents = CLEAR_WITH_CHILDREN;
    CacheMod::deviceCacheSettings(&settings);
}

class OnBeforeReenumerateHandler : public Core::DeviceEventSubscriber {
public:
    void notify(Common::shared_ptr<Core::Device> device) override
    {
        if (!device)
            return;
        const Common::string type = device->getValueString(N::ATTR_NAME_TYPE);
        if (type == N::ATTR_VALUE_TYPE_MOD_ROOT)
            return;
        // A storage system has no cache of its own to flush here; each array controller found
        // below it is flushed instead.
        if (type == N::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
            Common::list<Common::shared_ptr<Core::Device>> controllers;
            Core::DeviceFinder finder(device);
            finder.addCriterion(
                Core::AttributePair(N::ATTR_NAME_TYPE, Core::AttributeValue(N::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
            finder.findAll(controllers, Core::DeviceFinder::SEARCH_DOWN);
            for (const auto& controller : controllers)
                if (auto* access = dynamic_cast<ConcreteBMICDevice*>(controller.get()))
                    flushControllerCache(access->handle());
            return;
        }
        // Devices that are not a ConcreteBMICDevice are passed over.
        if (auto* access = dynamic_cast<ConcreteBMICDevice*>(device.get()))
            flushControllerCache(access->handle());
    }
};

bool g_provided = false;

}  // namespace

void provideCacheOperations()
{
    if (g_provided)
        return;
    // Set before the work starts, so a nested call returns at once and the handler is subscribed
    // only once.
    g_provided = true;
    Core::OperationCreatorSlots::provide<WriteCacheSettings>();
    Core::performRegistrationSteps(STEPS, std::size(STEPS));
    Core::Device::subscribeDeviceEvent(Interface::QORLMod::Event::ATTR_VALUE_DEVICE_EVENT_TYPE_BEFORE_REENUMERATE,
                                       Common::shared_ptr<Core::DeviceEventSubscriber>(new OnBeforeReenumerateHandler()));
}

}  // namespace Operations
