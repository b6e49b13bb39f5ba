#include "core/config_registration.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/operation_registry.h"
#include "core/tests/registration_test_support.h"

namespace config_registration_test {

namespace {

using RegistrationTest::ExpectedClass;

// The configuration module's declarations, class by class in the order the
// classes first appear, each class's operations in step order.
const std::vector<ExpectedClass>& expectedClasses()
{
    static const std::vector<ExpectedClass> classes = {
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
         &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
         {
             "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
             "OPERATION_WRITE_CLEAR_CONFIGURATION",
             "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
             "OPERATION_WRITE_CREATE_ARRAY",
             "OPERATION_WRITE_CREATE_CACHING_ARRAY",
             "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
             "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
             "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
             "OPERATION_WRITE_SET_BOOT_VOLUME",
             "OPERATION_WRITE_SET_BOOT_CONTROLLER",
             "OPERATION_WRITE_SET_HBA_MODE",
             "OPERATION_WRITE_SET_SPLIT_READCACHE",
             "OPERATION_WRITE_SET_SPARE_MODE",
             "OPERATION_WRITE_DEVICE_BLINK",
             "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER",
             "OPERATION_WRITE_ERASE_DRIVE",
             "OPERATION_WRITE_FLUSH_DISABLE_CACHE",
             "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
         }},
        {"ATTR_VALUE_TYPE_INITIATOR",
         &DeviceOperationRegistry<Schema::Initiator>::classOperations,
         {
             "OPERATION_WRITE_MANAGE_CONNECTION_NAME",
             "OPERATION_WRITE_MANAGE_HOST_MODE",
         }},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
         &DeviceOperationRegistry<Schema::LogicalDrive>::classOperations,
         {
             "OPERATION_WRITE_MANAGE_SSP_ACL",
             "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
             "OPERATION_WRITE_DELETE_LOGICAL_DRIVE",
             "OPERATION_WRITE_DEVICE_BLINK",
             "OPERATION_WRITE_ENABLE_ERASED_DRIVE",
             "OPERATION_WRITE_ERASE_DRIVE",
             "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE",
             "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE",
             "OPERATION_WRITE_MOVE_LOGICAL_DRIVE",
             "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE",
             "OPERATION_WRITE_REORDER_LOGICAL_DRIVE",
             "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME",
             "OPERATION_WRITE_SET_PREFERRED_PATH",
             "OPERATION_WRITE_STOP_DRIVE_ERASE",
             "OPERATION_WRITE_SET_VOLUME_VISIBILITY",
             "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS",
         }},
        {"ATTR_VALUE_TYPE_MOD_ROOT",
         &DeviceOperationRegistry<Schema::ModRoot>::classOperations,
         {
             "OPERATION_WRITE_SET_BOOT_VOLUME",
             "OPERATION_WRITE_SET_BOOT_DEVICE",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
         &DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations,
         {
             "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER",
             "OPERATION_WRITE_DEVICE_BLINK",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
         &DeviceOperationRegistry<Schema::StorageSystem>::classOperations,
         {
             "OPERATION_WRITE_CREATE_INITIATOR",
             "OPERATION_WRITE_MANAGE_SSP_ACL",
             "OPERATION_WRITE_MANAGE_SSP_STATE",
             "OPERATION_WRITE_MANAGE_BOX_NAME",
             "OPERATION_WRITE_LOCK_STORAGE_SYSTEM",
             "OPERATION_WRITE_SET_BOOT_VOLUME",
             "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM",
             "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
             "OPERATION_WRITE_CLEAR_CONFIGURATION",
             "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
             "OPERATION_WRITE_CREATE_ARRAY",
             "OPERATION_WRITE_CREATE_CACHING_ARRAY",
             "OPERATION_WRITE_DEVICE_BLINK",
             "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
             "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
             "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
             "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE",
             "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
         }},
        {"ATTR_VALUE_TYPE_TAPE_DRIVE",
         &DeviceOperationRegistry<Schema::TapeDrive>::classOperations,
         {
             "OPERATION_WRITE_DISABLE_OBDR_MODE",
             "OPERATION_WRITE_ENABLE_OBDR_MODE",
         }},
        {"ATTR_VALUE_TYPE_ARRAY",
         &DeviceOperationRegistry<Schema::Array>::classOperations,
         {
             "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE",
             "OPERATION_WRITE_CREATE_LOGICAL_DRIVE",
             "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
             "OPERATION_WRITE_REMOVE_ARRAY_GAPS",
             "OPERATION_WRITE_ALIGN_LOGICAL_DRIVES",
             "OPERATION_WRITE_DELETE_ARRAY",
             "OPERATION_WRITE_DEVICE_BLINK",
             "OPERATION_WRITE_ERASE_DRIVE",
             "OPERATION_WRITE_EXPAND_ARRAY",
             "OPERATION_WRITE_JOIN_ARRAY",
             "OPERATION_WRITE_MANAGE_SPARE_DRIVE",
             "OPERATION_WRITE_MIRROR_ARRAY",
             "OPERATION_WRITE_REPLACE_ARRAY",
             "OPERATION_WRITE_MOVE_ARRAY",
             "OPERATION_WRITE_HEAL_ARRAY",
             "OPERATION_WRITE_SHRINK_ARRAY",
             "OPERATION_WRITE_SPLIT_ARRAY",
             "OPERATION_WRITE_SET_VOLUME_VISIBILITY",
             "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
             "OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP",
             "OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION",
         }},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE",
         &DeviceOperationRegistry<Schema::DriveCage>::classOperations,
         {
             "OPERATION_WRITE_DEVICE_BLINK",
         }},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
         &DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations,
         {
             "OPERATION_WRITE_DEVICE_BLINK",
             "OPERATION_WRITE_ENABLE_ERASED_DRIVE",
             "OPERATION_WRITE_ERASE_DRIVE",
             "OPERATION_WRITE_STOP_DRIVE_ERASE",
             "OPERATION_WRITE_MODIFY_RIS",
         }},
        {"ATTR_VALUE_TYPE_SEP",
         &DeviceOperationRegistry<Schema::SEP>::classOperations,
         {
             "OPERATION_READ_SEP_CONFIGURATION_MODE",
             "OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE",
             "OPERATION_READ_SEP_ZONING",
             "OPERATION_WRITE_SET_SEP_ZONING",
         }},
    };
    return classes;
}

TEST(ConfigRegistration, StepsDeclareEachClassesOperationsInOrder)
{
    RegistrationTest::expectStepsDeclare(Interface::ConfigMod::registrationSteps(),
                                         Interface::ConfigMod::registrationStepCount(), expectedClasses());
}

TEST(ConfigRegistration, StepCountsPerClassAndInAll)
{
    // The module's own count of steps per class, and its totals.
    const struct {
        const char* deviceType;
        std::size_t steps;
    } counts[] = {
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", 18}, {"ATTR_VALUE_TYPE_INITIATOR", 2},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", 16},    {"ATTR_VALUE_TYPE_MOD_ROOT", 2},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", 2}, {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", 18},
        {"ATTR_VALUE_TYPE_TAPE_DRIVE", 2},        {"ATTR_VALUE_TYPE_ARRAY", 21},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE", 1},        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", 5},
        {"ATTR_VALUE_TYPE_SEP", 4},
    };
    ASSERT_EQ(std::size(counts), expectedClasses().size());
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        EXPECT_STREQ(expectedClasses()[i].deviceType, counts[i].deviceType);
        EXPECT_EQ(expectedClasses()[i].operationNames.size(), counts[i].steps) << counts[i].deviceType;
    }
    EXPECT_EQ(Interface::ConfigMod::registrationStepCount(), 91u);
    EXPECT_EQ(RegistrationTest::distinctNames(expectedClasses()), 66u);
}

TEST(ConfigRegistration, RecordsEveryPairAndOneCreatorPerName)
{
    RegistrationTest::runInFreshProcess([] {
        RegistrationTest::fillSlotsFor(expectedClasses());
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();

        Interface::ConfigMod::registerOperations();

        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount() - types, 11u);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, 91u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, 66u);
        RegistrationTest::expectRegistryOffers(expectedClasses());
    });
}

TEST(ConfigRegistration, SecondRunChangesNothing)
{
    RegistrationTest::runInFreshProcess([] {
        RegistrationTest::fillSlotsFor(expectedClasses());
        Interface::ConfigMod::registerOperations();
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();

        Interface::ConfigMod::registerOperations();

        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount(), types);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), pairs);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), creators);
    });
}

TEST(ConfigRegistration, OnlyDeclaredPairsCanBeEnabled)
{
    RegistrationTest::runInFreshProcess([] {
        RegistrationTest::fillSlotsFor(expectedClasses());
        Interface::ConfigMod::registerOperations();

        // Declared for the mod root only, and for the array not at all.
        Core::OperationRegistry::OperationList& arrays = DeviceOperationRegistry<Schema::Array>::classOperations();
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_ARRAY", "OPERATION_WRITE_SET_BOOT_DEVICE");
        EXPECT_TRUE(arrays.empty());

        // Declared although the operation has no visit for the class.
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_ARRAY", "OPERATION_WRITE_ERASE_DRIVE");
        EXPECT_EQ(RegistrationTest::namesIn(arrays), std::vector<std::string>{"OPERATION_WRITE_ERASE_DRIVE"});
    });
}

TEST(ConfigRegistration, EmptySlotsLeaveTheirPairsForALaterRun)
{
    RegistrationTest::runInFreshProcess([] {
        Interface::ConfigMod::registerOperations();
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), 0u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), 0u);

        RegistrationTest::fillSlotsFor(expectedClasses());
        Interface::ConfigMod::registerOperations();
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), 91u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), 66u);
    });
}

}  // namespace

}  // namespace config_registration_test
