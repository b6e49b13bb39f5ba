/*
 * Declares four cache operations to the registry and subscribes a handler that runs before devices
 * are enumerated again. For a storage system the handler works on the array controllers found
 * below it, for the module root it does nothing, and for another device it works on that device
 * itself. Each handle then goes through a module query, a device query and, if both answers allow
 * it, a call that clears the kept replies.
 */
#include "operations/cache/cache_registration.h"

#include "commands/command_cache.h"
#include "commands/device_access.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "core/operation_declarations.h"
#include "interface/cache_mod/array_controller.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/cache/cache_settings.h"
#include "operations/cache/cache_state_operations.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration CACHE_DECLARATIONS[] = {
    {{&Classes::ArrayController, &Classes::ModRoot, &Classes::StorageSystem, &Classes::NonBrivaneController},
     Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS,
     &creatorOf<WriteCacheSettings>},
    {{&Classes::ArrayController, &Classes::ModRoot, &Classes::StorageSystem},
     Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SERIALIZATION,
     &creatorOf<WriteCacheSerialization>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::CacheMod::ArrayController::OPERATION_WRITE_SAVE_VIRTUAL_STATE,
     &creatorOf<WriteSaveVirtualState>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::CacheMod::ArrayController::OPERATION_WRITE_TRANSACTION_SETTINGS,
     &creatorOf<WriteTransactionOptions>},
};

// Zero in a field asks for the setting, and the call writes its answer into the same field. Off is
// 1 and on is 2, both nonzero, so an answer must be compared by value and not tested as a bool.
// The constants in cache_settings.cpp go to the same calls, so keep the two sets in step.
constexpr std::uint8_t REENUM_ASK = 0;
constexpr std::uint8_t REENUM_ON = 2;
constexpr std::uint8_t REENUM_OFF = 1;
constexpr std::uint8_t REENUM_CLEAR_WITH_CHILDREN = 4;

// A reenumeration must see the controller as it is now: its replies kept
// from before are dropped, and the controller keeps its switch as its own.
void flushCachedControllerReplies(void* handle)
{
    CacheMod::CacheModuleSettings module{REENUM_ASK, REENUM_ASK, REENUM_ASK, REENUM_ASK};
    CacheMod::moduleSettings(&module);
    // Clearing goes ahead only when cacheMod is answered with 2 and virtualState with 1; a field
    // still at 0 also ends it here.
    if (module.cacheMod != REENUM_ON || module.virtualState != REENUM_OFF)
        return;
    CacheMod::DeviceCacheSettings settings{handle, REENUM_ASK, REENUM_ASK, REENUM_ASK};
    if (CacheMod::deviceCacheSettings(&settings) != 0 || settings.deviceCache != REENUM_ON)
        return;
    // The second call reuses the answered structure: deviceCache goes back as 2, while contents
    // turns from an answer into the request 4.
    settings.contents = REENUM_CLEAR_WITH_CHILDREN;
    CacheMod::deviceCacheSettings(&settings);
}

class OnBeforeReenumerateHandler : public Core::DeviceEventSubscriber {
public:
    void notify(Common::shared_ptr<Core::Device> device) override
    {
        if (!device)
            return;
        const Common::string type = device->getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE);
        if (type == Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT)
            return;
        if (type == Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
            Common::list<Common::shared_ptr<Core::Device>> controllers;
            Core::DeviceFinder finder(device);
            finder.addCriterion(Core::AttributePair(
                Interface::QORLMod::Device::ATTR_NAME_TYPE,
                Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
            finder.findAll(controllers, Core::DeviceFinder::SEARCH_DOWN);
            for (const auto& controller : controllers)
                if (auto* access = dynamic_cast<ConcreteBMICDevice*>(controller.get()))
                    flushCachedControllerReplies(access->handle());
            return;
        }
        // The cast gives null for a device without this interface, and such a device is skipped.
        if (auto* access = dynamic_cast<ConcreteBMICDevice*>(device.get()))
            flushCachedControllerReplies(access->handle());
    }
};

bool g_cacheOperationsProvided = false;

}  // namespace

void provideCacheOperations()
{
    if (g_cacheOperationsProvided)
        return;
    // Set ahead of both registrations, so a repeated call can't declare the rows or subscribe the
    // handler again.
    g_cacheOperationsProvided = true;
    Core::declareOperations(CACHE_DECLARATIONS);
    Core::Device::subscribeDeviceEvent(
        Interface::QORLMod::Event::ATTR_VALUE_DEVICE_EVENT_TYPE_BEFORE_REENUMERATE,
        Common::shared_ptr<Core::DeviceEventSubscriber>(new OnBeforeReenumerateHandler()));
}

}  // namespace Operations
