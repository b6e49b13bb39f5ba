#include <gtest/gtest.h>

#include <string>

#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/filters/host_mode_filter.h"
#include "schema/storage_system.h"
#include "testing/filter_test_tree.h"

namespace host_mode_filter_test {

namespace {

using namespace FilterTestTree;

const char OTHER_SYSTEM[] = "ATTR_VALUE_STORAGE_SYSTEM_NAME_ISOLDE";
const char OTHER_MODEL[] = "ATTR_VALUE_CONTROLLER_NAME_KESTRAL";

// A storage system of the given model (nullptr: unnamed) with one array
// controller carrying the given attributes, and an initiator-like device
// below the system; the filter is asked about that device.
std::function<Ptr(const Ptr&)> system(const char* systemName, Attributes controller)
{
    return [systemName, controller](const Ptr& root) {
        const Ptr storage = addStorageSystem(root, "CHASSIS1");
        if (systemName != nullptr)
            publish(*storage, {{Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, systemName}});
        addController(storage, "1", controller);
        return addStandIn(storage, "ATTR_VALUE_TYPE_INITIATOR", "I:1");
    };
}

Attributes controller(const char* model, const char* firmware)
{
    Attributes attributes;
    if (model != nullptr)
        attributes.push_back({Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, model});
    if (firmware != nullptr)
        attributes.push_back({Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION, firmware});
    return attributes;
}

TEST(FilterIsHostModeControllerTest, GrantsOnlyTheHostModeModels)
{
    const std::string refused =
        Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_HOST_MODES_NOT_SUPPORTED;
    const char* gated = Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_LINDQUAY;
    checkCases<FilterIsHostModeController>({
        {"host-mode controller model",
         system(OTHER_SYSTEM,
                controller(Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_MORROWAY, "1.00")),
         ""},
        {"host-mode storage-system model",
         system(Interface::StorageMod::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON,
                controller(OTHER_MODEL, "1.00")),
         ""},
        {"gated model at the first version", system(OTHER_SYSTEM, controller(gated, "2.15")), ""},
        {"gated model above it", system(OTHER_SYSTEM, controller(gated, "3.02")), ""},
        {"gated model with text after the number", system(OTHER_SYSTEM, controller(gated, "2.50 (B)")), ""},
        {"gated model just below", system(OTHER_SYSTEM, controller(gated, "2.14")), refused},
        {"gated model with no number", system(OTHER_SYSTEM, controller(gated, "new")), refused},
        {"another model", system(OTHER_SYSTEM, controller(OTHER_MODEL, "9.99")), refused},
        // Every one of the three attributes must be there, whatever the model.
        {"storage system without a name",
         system(nullptr,
                controller(Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_MORROWAY, "1.00")),
         refused},
        {"controller without a firmware version",
         system(Interface::StorageMod::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON,
                controller(OTHER_MODEL, nullptr)),
         refused},
        {"controller without a name",
         system(Interface::StorageMod::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON,
                controller(nullptr, "1.00")),
         refused},
        {"a local controller of the host-mode model",
         [](const Ptr& root) {
             return addController(
                 root, "1",
                 controller(Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_MORROWAY, "3.00"));
         },
         refused},
        {"no device", [](const Ptr&) { return Ptr(); }, refused},
    });
}

}  // namespace

}  // namespace host_mode_filter_test
