// The availability filters of the discover operations below controllers, one
// row per device state: whether the operation may run and the reason given
// when it may not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/attributes.h"
#include "discovery/devices/discover_array.h"
#include "discovery/devices/discover_initiator.h"
#include "discovery/devices/discover_physical_drive.h"
#include "discovery/devices/discover_remote_volume.h"
#include "discovery/devices/discover_storage_enclosure.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"

namespace discover_filters_test {

namespace {

typedef Common::shared_ptr<Core::Device> Ptr;

void set(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

// A controller below a root, with the attributes controller discovery and
// the information read leave on it.
Ptr controllerWith(const char* location, const char* status)
{
    static Ptr root;
    root = (new Schema::ModRoot())->getSharedThis();
    Ptr controller(new Schema::ArrayController(nullptr, false, 32, 128, "filters"));
    root->publishDevice(controller);
    if (location != nullptr)
        set(controller, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION, location);
    if (status != nullptr)
        set(controller, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, status);
    return controller;
}

Ptr storageSystem(bool activePath)
{
    Schema::StorageSystem::ControllerPath path;
    path.active = activePath ? 1 : 0;
    return Ptr(new Schema::StorageSystem(path, 32, 128, "SGV", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
}

struct Row {
    const char* name;
    std::function<Common::shared_ptr<Core::DeviceOperation>()> operation;
    std::function<Ptr()> device;
    bool available;
    const char* reason;  // when not available
};

template <class Operation>
Common::shared_ptr<Core::DeviceOperation> make()
{
    return Common::shared_ptr<Core::DeviceOperation>(new Operation());
}

TEST(DiscoverFilters, AvailabilityByDeviceState)
{
    const char* local = Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL;
    const Row rows[] = {
        {"arrays: local controller in order", make<Operations::DiscoverArray>,
         [=] { return controllerWith(local, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK); }, true, ""},
        {"arrays: remote controller", make<Operations::DiscoverArray>,
         [] {
             return controllerWith(Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE,
                                   Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
         },
         false, Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"arrays: controller without location", make<Operations::DiscoverArray>,
         [] { return controllerWith(nullptr, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK); }, false,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"arrays: storage system on its active path", make<Operations::DiscoverArray>,
         [] { return storageSystem(true); }, true, ""},
        {"arrays: storage system on a standby path", make<Operations::DiscoverArray>,
         [] { return storageSystem(false); }, false,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN},
        {"drives: local controller", make<Operations::DiscoverPhysicalDrive>,
         [=] { return controllerWith(local, nullptr); }, true, ""},
        {"drives: controller without location", make<Operations::DiscoverPhysicalDrive>,
         [] { return controllerWith(nullptr, nullptr); }, false,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"drives: storage system", make<Operations::DiscoverPhysicalDrive>, [] { return storageSystem(false); }, true,
         ""},
        {"enclosures: storage system", make<Operations::DiscoverStorageEnclosure>, [] { return storageSystem(false); },
         true, ""},
        {"enclosures: remote controller", make<Operations::DiscoverStorageEnclosure>,
         [] {
             return controllerWith(Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE,
                                   Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
         },
         false, Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"remote volumes: always", make<Operations::DiscoverRemoteVolumes>,
         [] { return controllerWith(nullptr, nullptr); }, true, ""},
    };
    for (const Row& row : rows) {
        const Ptr device = row.device();
        const Core::FilterReturn answer = row.operation()->getFilter()->apply(device);
        EXPECT_EQ(answer.isAvailable(), row.available) << row.name;
        if (!row.available) {
            EXPECT_EQ(
                answer.getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON)
                    .c_str(),
                std::string(row.reason))
                << row.name;
        }
    }
}

TEST(DiscoverFilters, OperationNamesAndKinds)
{
    const struct {
        Common::shared_ptr<Core::DeviceOperation> operation;
        const char* name;
    } rows[] = {{make<Operations::DiscoverArray>(), "OPERATION_DISCOVER_ARRAYS"},
                {make<Operations::DiscoverPhysicalDrive>(), "OPERATION_DISCOVER_PHYSICAL_DRIVES"},
                {make<Operations::DiscoverStorageEnclosure>(), "OPERATION_DISCOVER_STORAGE_ENCLOSURES"},
                {make<Operations::DiscoverDriveCage>(), "OPERATION_DISCOVER_DRIVE_CAGES"},
                {make<Operations::DiscoverRemoteVolumes>(), "OPERATION_DISCOVER_REMOTE_VOLUMES"},
                {make<Operations::DiscoverInitiator>(), "OPERATION_DISCOVER_INITIATORS"}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.operation->getName().c_str(), std::string(row.name));
        EXPECT_EQ(row.operation->getKind(), 2) << row.name;
        EXPECT_EQ(row.operation->getPhaseMask(), 7) << row.name;
    }
}

}  // namespace

}  // namespace discover_filters_test
