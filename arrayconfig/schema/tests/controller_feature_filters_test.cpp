/*
 * Checks three filters that say whether a controller supports an operation: one needs a configured
 * controller, one the SAS features and one a model from a set. Each case is a name, a function
 * that builds a tree below the given root and returns the device to ask about, and the reason
 * expected, left empty where the operation is available. The filters differ in which controller
 * they ask: the owner, the enclosing storage system, or the first controller found. Several cases
 * therefore ask from a device other than the controller.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/payloads/controller_payloads.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array_controller.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/storage_system.h"
#include "testing/filter_test_tree.h"

namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace controller_feature_filters_test {

namespace {

using namespace FilterTestTree;

// Bit 5 of bMoreControllerFlags in the IDENTIFY CONTROLLER reply.
constexpr std::uint8_t SAS_FEATURES_BIT = 0x20;

// The good and the failed drive differ in the status text alone, so the status is what decides
// between them.
const Attributes DRIVE_OK = {
    {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}};
const Attributes DRIVE_FAILED = {{Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"}};

// A controller reporting the given logical-drive count, with physical drives
// of the given statuses.
Ptr configuredController(const Ptr& parent, const char* logicalDriveCount, std::vector<Attributes> drives)
{
    // A null count leaves the attribute unpublished, which is a different case from a published
    // "0". The drives are keyed by position, from "0" upwards.
    const Ptr controller = addController(parent, "1");
    if (logicalDriveCount != nullptr)
        controller->publishAttribute(Core::AttributePair(
            Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVE_COUNT, logicalDriveCount));
    unsigned index = 0;
    for (const Attributes& drive : drives)
        addPhysicalDrive(controller, std::to_string(index++), drive);
    return controller;
}

TEST(FilterConfiguredControllerTest, NeedsLogicalDrivesAndAGoodPhysicalDrive)
{
    const std::string notConfigured = StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED;
    // The count is tested for being zero, not for being positive: "-1" passes, while "0", an
    // absent count and the unreadable "none" are refused.
    checkCases<FilterConfiguredController>({
        {"two logical drives and a good drive",
         [](const Ptr& root) {
             // One good drive is enough, and it need not be the first: the failed drive stands
             // before it.
             return configuredController(root, "2", {DRIVE_FAILED, DRIVE_OK});
         },
         ""},
        {"no logical drives, good drives", [](const Ptr& root) { return configuredController(root, "0", {DRIVE_OK}); },
         notConfigured},
        {"count absent", [](const Ptr& root) { return configuredController(root, nullptr, {DRIVE_OK}); },
         notConfigured},
        {"count not a number", [](const Ptr& root) { return configuredController(root, "none", {DRIVE_OK}); },
         notConfigured},
        {"a negative count is not 0", [](const Ptr& root) { return configuredController(root, "-1", {DRIVE_OK}); }, ""},
        {"every physical drive failed",
         [](const Ptr& root) {
             // The count of 2 would pass, so the refusal comes from the drives alone.
             return configuredController(root, "2", {DRIVE_FAILED, DRIVE_FAILED});
         },
         notConfigured},
        {"a logical drive asks its owning controller",
         [](const Ptr& root) {
             // The device asked is a logical drive two levels below the controller. The filter has
             // to climb to the owner to find the count and the physical drives.
             return addLogicalDrive(addArray(configuredController(root, "1", {DRIVE_OK}), 0, {0}), 0);
         },
         ""},
        {"below a storage system the system's count decides",
         [](const Ptr& root) {
             // The count of 1 and the good drive sit on the controller, which would pass on its
             // own. The refusal shows that the count is read from the storage system above it.
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             return configuredController(system, "1", {DRIVE_OK});
         },
         notConfigured},
        {"no owning controller",
         [](const Ptr& root) { return addPhysicalDrive(addHostBusAdapter(root, "3"), "0", DRIVE_OK); }, notConfigured},
    });
}

Ptr controllerWithSAS(const Ptr& parent, const std::string& key, bool sas)
{
    const Ptr controller = addController(parent, key);
    // Starts from a reply of zeros, so the two kinds of controller differ in the one SAS bit.
    IDENTIFY_CONTROLLER identify{};
    if (sas)
        identify.bMoreControllerFlags = SAS_FEATURES_BIT;
    // Hands the reply straight to the controller object, so the test needs no command to a device.
    controllerObject(controller).updateIdentifyFlags(identify);
    return controller;
}

TEST(FilterSASControllerFeaturesTest, AsksTheFirstControllerAtOrBelowTheDevice)
{
    const std::string unsupported = StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SAS_FEATURES_NOT_SUPPORTED;
    // The search starts at the device and goes down, never up: a physical drive below a controller
    // with the features is still refused, because there is no controller at or below the drive.
    checkCases<FilterSASControllerFeatures>({
        {"controller with the SAS features", [](const Ptr& root) { return controllerWithSAS(root, "1", true); }, ""},
        {"controller without them", [](const Ptr& root) { return controllerWithSAS(root, "1", false); }, unsupported},
        {"storage system whose first controller has them",
         [](const Ptr& root) {
             // The order of adding makes controller "1" the first. Its answer stands for the
             // system, although controller "2" lacks the features.
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             controllerWithSAS(system, "1", true);
             controllerWithSAS(system, "2", false);
             return system;
         },
         ""},
        {"storage system whose first controller lacks them",
         [](const Ptr& root) {
             // The same system with the roles exchanged: features on the second controller do not
             // help.
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             controllerWithSAS(system, "1", false);
             controllerWithSAS(system, "2", true);
             return system;
         },
         unsupported},
        {"a drive below a SAS controller finds no controller",
         [](const Ptr& root) { return addPhysicalDrive(controllerWithSAS(root, "1", true), "0"); }, unsupported},
        {"a device that only calls itself an array controller",
         [](const Ptr& root) {
             return addStandIn(root, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, "AC:X");
         },
         unsupported},
    });
}

TEST(FilterIsSSP2ControllerTest, NamedControllersMustBeOfTheModelSet)
{
    const std::string unsupported = StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_SUPPORTED;
    // Returns a builder for one controller name. The inner function keeps the bare pointer and
    // runs later, so a name passed in must outlive it, as string constants do. It returns a
    // logical drive, which makes the filter look upwards for the controller.
    const auto named = [](const char* name) {
        return [name](const Ptr& root) {
            return addLogicalDrive(
                addArray(addController(root, "1",
                                       {{Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, name}}),
                         0, {0}),
                0);
        };
    };
    // An absent name and an empty one are treated differently: without the attribute the
    // controller passes, while an empty name is looked up in the set and refused.
    checkCases<FilterIsSSP2Controller>({
        {"controller without a name", [](const Ptr& root) { return addController(root, "1"); }, ""},
        {"first model", named("ATTR_VALUE_CONTROLLER_NAME_KESTRAL"), ""},
        {"second model", named("ATTR_VALUE_CONTROLLER_NAME_LINDQUAY"), ""},
        {"third model", named("ATTR_VALUE_CONTROLLER_NAME_MORROWAY"), ""},
        {"fourth model", named("ATTR_VALUE_CONTROLLER_NAME_NORTHCAPE"), ""},
        {"a model outside the set", named("ATTR_VALUE_CONTROLLER_NAME_GENERIC"), unsupported},
        {"a local controller model", named(Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_ORVANTE),
         unsupported},
        {"an empty name", named(""), unsupported},
        {"only the first controller of a storage system counts",
         [](const Ptr& root) {
             // The case returns the second controller, whose own name would pass. It is refused
             // because the first controller of the system has a name outside the set.
             const Ptr system = addStorageSystem(root, "CHASSIS1");
             addController(system, "1",
                           {{Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                             "ATTR_VALUE_CONTROLLER_NAME_GENERIC"}});
             return addController(system, "2",
                                  {{Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                    "ATTR_VALUE_CONTROLLER_NAME_KESTRAL"}});
         },
         unsupported},
        {"no array controller below the adapter",
         [](const Ptr& root) { return addPhysicalDrive(addHostBusAdapter(root, "3"), "0"); },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
    });
}

}  // namespace

}  // namespace controller_feature_filters_test
