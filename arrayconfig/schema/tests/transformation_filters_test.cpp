#include <gtest/gtest.h>

#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "testing/filter_test_tree.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace transformation_filters_test {

namespace {

using namespace FilterTestTree;

// A logical drive on array 0 of one controller with the given attributes.
Ptr driveOfController(const Ptr& root, Attributes controllerAttributes, Attributes arrayAttributes = {},
                      Attributes driveAttributes = {})
{
    const Ptr controller = addController(root, "1", controllerAttributes);
    const Ptr array = addArray(controller, 0, {0, 1}, arrayAttributes);
    return addLogicalDrive(array, 0, driveAttributes);
}

// A storage system holding two controllers, each with one array and drive;
// the case picks the device to filter.
struct SystemOfTwo {
    Ptr system, first, second, firstDrive, secondDrive;
};

SystemOfTwo systemOfTwo(const Ptr& root, Attributes firstAttributes, Attributes secondAttributes)
{
    SystemOfTwo tree;
    tree.system = addStorageSystem(root, "CHASSIS1");
    tree.first = addController(tree.system, "1", firstAttributes);
    tree.second = addController(tree.system, "2", secondAttributes);
    tree.firstDrive = addLogicalDrive(addArray(tree.first, 0, {0}), 0);
    tree.secondDrive = addLogicalDrive(addArray(tree.second, 0, {1}), 0);
    return tree;
}

TEST(FilterIsNotCachingTest, RefusesOnlyAControllerThatCountsCacheDevices)
{
    const std::string hasCache = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_CONTROLLER_HAS_CACHE_DRIVE;
    checkCases<FilterIsNotCaching>({
        {"counts absent", [](const Ptr& root) { return driveOfController(root, {}); }, ""},
        {"both counts 0",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "0"},
                        {StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT, "0"}});
         },
         ""},
        {"one cache array",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "1"},
                        {StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT, "0"}});
         },
         hasCache},
        {"two cache logical drives",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT, "2"}});
         },
         hasCache},
        {"a negative count is not 0",
         [](const Ptr& root) {
             return driveOfController(root,
                                      {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "-1"}});
         },
         hasCache},
        // 65536 read in 16 bits wraps to 0.
        {"a count that wraps to 0",
         [](const Ptr& root) {
             return driveOfController(root,
                                      {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "65536"}});
         },
         ""},
        {"a count with blanks and a sign",
         [](const Ptr& root) {
             return driveOfController(root,
                                      {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "  +3x"}});
         },
         hasCache},
        {"the controller itself",
         [](const Ptr& root) {
             return addController(root, "1",
                                  {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "1"}});
         },
         hasCache},
        {"only the first controller of a storage system answers",
         [](const Ptr& root) {
             return systemOfTwo(root, {}, {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "1"}})
                 .secondDrive;
         },
         ""},
        {"the first controller of a storage system refuses for all",
         [](const Ptr& root) {
             return systemOfTwo(root, {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "1"}}, {})
                 .secondDrive;
         },
         hasCache},
        {"a controller below a storage system examines itself",
         [](const Ptr& root) {
             return systemOfTwo(root, {}, {{StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "1"}})
                 .second;
         },
         hasCache},
        {"no array controller at all",
         [](const Ptr& root) {
             return addStandIn(addHostBusAdapter(root, "3"),
                               Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, "PD:0");
         },
         ""},
    });
}

TEST(FilterTransformationCapableTest, NeedsAQuietArrayAConfiguredDriveAndTransformationCache)
{
    const Attributes withCache = {{StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "256"}};
    const std::string sizeZero = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO;
    checkCases<FilterTransformationCapable>({
        {"all in order", [&](const Ptr& root) { return driveOfController(root, withCache); }, ""},
        {"the array itself in order", [&](const Ptr& root) { return driveOfController(root, withCache)->getParent(); },
         ""},
        {"array transforming",
         [&](const Ptr& root) {
             return driveOfController(root, withCache,
                                      {{Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                                        Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE}});
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING},
        {"array transforming wins over a drive not configured",
         [&](const Ptr& root) {
             return driveOfController(root, withCache,
                                      {{Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                                        Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE}},
                                      {{Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED}});
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING},
        {"logical drive not configured",
         [&](const Ptr& root) {
             return driveOfController(root, withCache, {},
                                      {{Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED}});
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_CONFIGURED},
        {"cache size 0",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "0"}});
         },
         sizeZero},
        {"cache size absent", [](const Ptr& root) { return driveOfController(root, {}); }, sizeZero},
        // The test is textual: only the exact text "0" means no cache.
        {"cache size 00",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "00"}});
         },
         ""},
        {"cache size blank 0",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, " 0"}});
         },
         ""},
        {"every controller of a storage system counts",
         [&](const Ptr& root) { return systemOfTwo(root, withCache, {}).firstDrive; }, sizeZero},
        {"no owning controller passes the cache test",
         [](const Ptr& root) {
             return addStandIn(addHostBusAdapter(root, "3"),
                               Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, "PD:0");
         },
         ""},
    });
}

TEST(FilterCacheStatusTest, NeedsDiscoveredControllersWithCachesInOrder)
{
    const Attributes cacheOk = {{StorageArrayController::ATTR_NAME_CACHE_STATUS,
                                 StorageArrayController::ATTR_VALUE_CACHE_STATUS_OK}};
    const std::string notOk = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_STATUS_NOT_OK;
    checkCases<FilterCacheStatus>({
        {"cache OK", [&](const Ptr& root) { return driveOfController(root, cacheOk); }, ""},
        {"cache not configured",
         [](const Ptr& root) {
             return driveOfController(
                 root, {{StorageArrayController::ATTR_NAME_CACHE_STATUS,
                         StorageArrayController::ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED}});
         },
         ""},
        {"cache in another state",
         [](const Ptr& root) {
             return driveOfController(root, {{StorageArrayController::ATTR_NAME_CACHE_STATUS,
                                              "ATTR_VALUE_CACHE_STATUS_TEMPORARILY_DISABLED"}});
         },
         notOk},
        {"cache status absent", [](const Ptr& root) { return driveOfController(root, {}); }, notOk},
        {"a controller reported absent is skipped",
         [&](const Ptr& root) {
             return systemOfTwo(
                        root,
                        {{StorageArrayController::ATTR_NAME_CONTROLLER_STATE,
                          StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT}},
                        cacheOk)
                 .secondDrive;
         },
         ""},
        {"a bad cache on the other controller of the system",
         [&](const Ptr& root) { return systemOfTwo(root, cacheOk, {}).firstDrive; }, notOk},
        {"no array controller below the adapter",
         [](const Ptr& root) {
             return addStandIn(addHostBusAdapter(root, "3"),
                               Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, "PD:0");
         },
         StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED},
    });
}

}  // namespace

}  // namespace transformation_filters_test
