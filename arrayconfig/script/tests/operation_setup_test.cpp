// The operations each device class runs after the program's set-ups, and their
// order, checked against the lists written out here by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/scsi_status.h"
#include "core/operation_registry.h"
#include "core/registration_steps.h"
#include "testing/registration_test_support.h"
#include "script/capture_model.h"

namespace operation_setup_test {

namespace {

using RegistrationTest::namesIn;
using Names = std::vector<std::string>;

struct ClassList {
    const char* name;
    const Core::RegistrationClass& deviceClass;
    Names operations;
};

const Names FULL_MOD_ROOT = {
    "OPERATION_DISCOVER_HOST_BUS_ADAPTERS", "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
    "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY", "OPERATION_DISCOVER_STORAGE_SYSTEMS",
    "OPERATION_WRITE_SET_CAPABILITY_MASK"};
const Names FULL_STORAGE_SYSTEM = {"OPERATION_READ_STORAGE_SYSTEM_INFO",
                                   "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
                                   "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
                                   "OPERATION_DISCOVER_ARRAYS",
                                   "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE",
                                   "OPERATION_DISCOVER_PHYSICAL_DRIVES",
                                   "OPERATION_DISCOVER_INITIATORS",
                                   "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR",
                                   "OPERATION_WRITE_CREATE_INITIATOR",
                                   "OPERATION_WRITE_LOCK_STORAGE_SYSTEM",
                                   "OPERATION_WRITE_MANAGE_BOX_NAME",
                                   "OPERATION_WRITE_MANAGE_SSP_ACL",
                                   "OPERATION_WRITE_MANAGE_SSP_STATE",
                                   "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
                                   "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM",
                                   "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE",
                                   "OPERATION_WRITE_CLEAR_CONFIGURATION",
                                   "OPERATION_WRITE_CREATE_ARRAY",
                                   "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
                                   "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
                                   "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
                                   "OPERATION_WRITE_REENUMERATE",
                                   "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION"};
const Names FULL_STORAGE_ENCLOSURE = {"OPERATION_DISCOVER_DRIVE_CAGES",
                                      "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER"};
const Names FULL_DRIVE_CAGE = {"OPERATION_DISCOVER_PHYSICAL_DRIVES"};
const Names FULL_ARRAY_CONTROLLER = {"OPERATION_READ_ARRAY_CONTROLLER_INFO",
                                     "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
                                     "OPERATION_DISCOVER_ARRAYS",
                                     "OPERATION_DISCOVER_PHYSICAL_DRIVES",
                                     "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER",
                                     "OPERATION_WRITE_CREATE_CACHING_ARRAY",
                                     "OPERATION_WRITE_SET_BOOT_VOLUME",
                                     "OPERATION_WRITE_CLEAR_CONFIGURATION",
                                     "OPERATION_WRITE_CREATE_ARRAY",
                                     "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
                                     "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
                                     "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
                                     "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
                                     "OPERATION_WRITE_FLUSH_DISABLE_CACHE",
                                     "OPERATION_WRITE_SET_SPARE_MODE",
                                     "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE",
                                     "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE",
                                     "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
                                     "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
                                     "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE",
                                     "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER",
                                     "OPERATION_WRITE_REENUMERATE",
                                     "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION"};
const Names FULL_ARRAY = {"OPERATION_READ_ARRAY_INFO",
                          "OPERATION_DISCOVER_LOGICAL_DRIVES",
                          "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
                          "OPERATION_WRITE_CREATE_LOGICAL_DRIVE",
                          "OPERATION_WRITE_DELETE_ARRAY",
                          "OPERATION_WRITE_EXPAND_ARRAY",
                          "OPERATION_WRITE_SHRINK_ARRAY",
                          "OPERATION_WRITE_MOVE_ARRAY",
                          "OPERATION_WRITE_MANAGE_SPARE_DRIVE",
                          "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE",
                          "OPERATION_WRITE_SPLIT_ARRAY",
                          "OPERATION_WRITE_JOIN_ARRAY",
                          "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
                          "OPERATION_READ_ARRAY_PRESENTATION"};
const Names FULL_LOGICAL_DRIVE = {"OPERATION_READ_LOGICAL_DRIVE_INFO",
                                  "OPERATION_READ_EXPAND_REBUILD_INFO",
                                  "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
                                  "OPERATION_DISCOVER_DISK_EXTENTS",
                                  "OPERATION_WRITE_MANAGE_SSP_ACL",
                                  "OPERATION_WRITE_REORDER_LOGICAL_DRIVE",
                                  "OPERATION_WRITE_SET_PREFERRED_PATH",
                                  "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS",
                                  "OPERATION_WRITE_DELETE_LOGICAL_DRIVE",
                                  "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE",
                                  "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE",
                                  "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE",
                                  "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME",
                                  "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"};
const Names FULL_PHYSICAL_DRIVE = {"OPERATION_READ_PHYSICAL_DRIVE_INFO", "OPERATION_DISCOVER_PHYS"};
const Names FULL_INITIATOR = {"OPERATION_WRITE_MANAGE_CONNECTION_NAME", "OPERATION_WRITE_MANAGE_HOST_MODE"};

const Names SHORT_MOD_ROOT = {"OPERATION_WRITE_CACHE_SETTINGS", "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
                              "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY", "OPERATION_DISCOVER_STORAGE_SYSTEMS"};
const Names SHORT_STORAGE_SYSTEM = {"OPERATION_WRITE_CACHE_SETTINGS", "OPERATION_READ_STORAGE_SYSTEM_INFO",
                                    "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
                                    "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION"};
const Names SHORT_ARRAY_CONTROLLER = {"OPERATION_WRITE_CACHE_SETTINGS", "OPERATION_READ_ARRAY_CONTROLLER_INFO",
                                      "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION"};

Names joined(const Names& first, const Names& second)
{
    Names all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

namespace Classes = Core::RegisteredClasses;

// After the full set-up alone, as in a capture run. Classes that no list names
// run nothing.
std::vector<ClassList> fullOnly()
{
    return {
        {"ModRoot", Classes::ModRoot, FULL_MOD_ROOT},
        {"StorageSystem", Classes::StorageSystem, FULL_STORAGE_SYSTEM},
        {"StorageEnclosure", Classes::StorageEnclosure, FULL_STORAGE_ENCLOSURE},
        {"DriveCage", Classes::DriveCage, FULL_DRIVE_CAGE},
        {"ArrayController", Classes::ArrayController, FULL_ARRAY_CONTROLLER},
        {"Array", Classes::Array, FULL_ARRAY},
        {"LogicalDrive", Classes::LogicalDrive, FULL_LOGICAL_DRIVE},
        {"PhysicalDrive", Classes::PhysicalDrive, FULL_PHYSICAL_DRIVE},
        {"Initiator", Classes::Initiator, FULL_INITIATOR},
        {"HostBusAdapter", Classes::HostBusAdapter, {}},
        {"SEP", Classes::SEP, {}},
        {"TapeDrive", Classes::TapeDrive, {}},
        {"Expander", Classes::Expander, {}},
        {"MirrorGroup", Classes::MirrorGroup, {}},
        {"ParityGroup", Classes::ParityGroup, {}},
    };
}

// After an input run's first discovery.
std::vector<ClassList> shortOnly()
{
    return {
        {"ModRoot", Classes::ModRoot, SHORT_MOD_ROOT},
        {"StorageSystem", Classes::StorageSystem, SHORT_STORAGE_SYSTEM},
        {"ArrayController", Classes::ArrayController, SHORT_ARRAY_CONTROLLER},
        {"Array", Classes::Array, {}},
        {"LogicalDrive", Classes::LogicalDrive, {}},
        {"PhysicalDrive", Classes::PhysicalDrive, {}},
        {"StorageEnclosure", Classes::StorageEnclosure, {}},
        {"HostBusAdapter", Classes::HostBusAdapter, {}},
    };
}

// After an input run has also applied its script: the operations both lists name
// stand twice.
std::vector<ClassList> shortThenFull()
{
    return {
        {"ModRoot", Classes::ModRoot, joined(SHORT_MOD_ROOT, FULL_MOD_ROOT)},
        {"StorageSystem", Classes::StorageSystem, joined(SHORT_STORAGE_SYSTEM, FULL_STORAGE_SYSTEM)},
        {"ArrayController", Classes::ArrayController, joined(SHORT_ARRAY_CONTROLLER, FULL_ARRAY_CONTROLLER)},
        {"Array", Classes::Array, FULL_ARRAY},
        {"Initiator", Classes::Initiator, FULL_INITIATOR},
        {"HostBusAdapter", Classes::HostBusAdapter, {}},
    };
}

void expectLists(const std::vector<ClassList>& expected)
{
    for (const ClassList& row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(namesIn(row.deviceClass.classOperations()), row.operations);
    }
}

// Stands for the display-name, cache-setting and flash modules, which declare
// their pairs themselves: they are declared here as those modules will.
void provideEveryOperation()
{
    for (const std::vector<ClassList>& lists : {fullOnly(), shortOnly()})
        for (const ClassList& row : lists)
            for (const std::string& name : row.operations) {
                if (name.find("_PRESENTATION") != std::string::npos || name == "OPERATION_WRITE_CACHE_SETTINGS" ||
                    name == "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE") {
                    Core::OperationRegistry::registerDeviceType(row.deviceClass.deviceType,
                                                                &row.deviceClass.classOperations());
                    Core::OperationRegistry::registerCreator(row.deviceClass.deviceType,
                                                             new RegistrationTest::NamedCreator(name));
                }
            }
}

bool hasLowLevelMapping(std::uint32_t lowLevelStatus, const char* value)
{
    for (const auto& entry : SCSIStatus::lowLevelStatusMappings())
        if (entry.lowLevelStatus == lowLevelStatus && entry.status == Common::string(value))
            return true;
    return false;
}

TEST(OperationSetupTest, CaptureRunEnablesTheFullListOnly)
{
    RegistrationTest::runInFreshProcess([] {
        provideEveryOperation();
        ConfigCapture::setupOperations();
        expectLists(fullOnly());
        // Running it again adds nothing.
        ConfigCapture::setupOperations();
        expectLists(fullOnly());
    });
}

TEST(OperationSetupTest, InputRunEnablesTheShortListThenTheFullOneAfterIt)
{
    RegistrationTest::runInFreshProcess([] {
        provideEveryOperation();
        ConfigCapture::setupDiscoveryOperations();
        ConfigCapture::setupDiscoveryOperations();
        expectLists(shortOnly());
        ConfigCapture::setupOperations();
        expectLists(shortThenFull());
    });
}

// The storage module adds its status mappings while it registers, so the command
// layer's lists must already be listening.
TEST(OperationSetupTest, StorageModuleStatusMappingsReachTheCommandLayer)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupDiscoveryOperations();
        EXPECT_TRUE(hasLowLevelMapping(0x8000000D, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN"));
        EXPECT_TRUE(hasLowLevelMapping(0x8000000C, "ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN"));
    });
}

}  // namespace

}  // namespace operation_setup_test
