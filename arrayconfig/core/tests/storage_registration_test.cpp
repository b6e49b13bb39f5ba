#include "core/storage_registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/device_events.h"
#include "core/event_threads.h"
#include "core/operation_registry.h"
#include "testing/registration_test_support.h"

namespace storage_registration_test {

namespace {

using RegistrationTest::ExpectedClass;

// The storage module's declarations, class by class in the order the classes
// first appear, each class's operations in step order.
const std::vector<ExpectedClass>& expectedClasses()
{
    static const std::vector<ExpectedClass> classes = {
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
         &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
         {
             "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER",
             "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE",
             "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE",
             "OPERATION_DISCOVER_REMOTE_VOLUMES",
             "OPERATION_DISCOVER_ARRAYS",
             "OPERATION_DISCOVER_EXPANDERS",
             "OPERATION_DISCOVER_PHYSICAL_DRIVES",
             "OPERATION_DISCOVER_SEPS",
             "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
             "OPERATION_DISCOVER_TAPE_DRIVES",
             "OPERATION_DISCOVER_PAIRED_CONTROLLERS",
             "OPERATION_READ_ARRAY_CONTROLLER_INFO",
             "OPERATION_READ_BMIC_COMMAND",
             "OPERATION_WRITE_BMIC_COMMAND",
             "OPERATION_WRITE_REENUMERATE",
             "OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS",
             "OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
         &DeviceOperationRegistry<Schema::LogicalDrive>::classOperations,
         {
             "OPERATION_DISCOVER_DISK_EXTENTS",
             "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
             "OPERATION_DISCOVER_MIRROR_GROUPS",
             "OPERATION_DISCOVER_PARITY_GROUPS",
             "OPERATION_READ_EXPAND_REBUILD_INFO",
             "OPERATION_READ_LOGICAL_DRIVE_INFO",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
        {"ATTR_VALUE_TYPE_MOD_ROOT",
         &DeviceOperationRegistry<Schema::ModRoot>::classOperations,
         {
             "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
             "OPERATION_DISCOVER_FAILED_ARRAY_CONTROLLERS",
             "OPERATION_DISCOVER_NON_BRIVANE_CONTROLLERS",
             "OPERATION_DISCOVER_HOST_BUS_ADAPTERS",
             "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
             "OPERATION_WRITE_BUS_RESCAN_TYPE",
             "OPERATION_WRITE_SET_CAPABILITY_MASK",
             "OPERATION_DISCOVER_STORAGE_SYSTEMS",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
         &DeviceOperationRegistry<Schema::StorageSystem>::classOperations,
         {
             "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR",
             "OPERATION_DISCOVER_INITIATORS",
             "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE",
             "OPERATION_DISCOVER_ARRAYS",
             "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
             "OPERATION_DISCOVER_PHYSICAL_DRIVES",
             "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
             "OPERATION_DISCOVER_TAPE_DRIVES",
             "OPERATION_READ_BMIC_COMMAND",
             "OPERATION_READ_STORAGE_SYSTEM_INFO",
             "OPERATION_WRITE_REENUMERATE",
         }},
        {"ATTR_VALUE_TYPE_ARRAY",
         &DeviceOperationRegistry<Schema::Array>::classOperations,
         {
             "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
             "OPERATION_DISCOVER_LOGICAL_DRIVES",
             "OPERATION_READ_ARRAY_INFO",
         }},
        {"ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER",
         &DeviceOperationRegistry<Schema::NonBrivaneController>::classOperations,
         {
             "OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES",
         }},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE",
         &DeviceOperationRegistry<Schema::DriveCage>::classOperations,
         {
             "OPERATION_DISCOVER_PHYSICAL_DRIVES",
             "OPERATION_DISCOVER_TAPE_DRIVES",
         }},
        {"ATTR_VALUE_TYPE_EXPANDER",
         &DeviceOperationRegistry<Schema::Expander>::classOperations,
         {
             "OPERATION_DISCOVER_PHYS",
         }},
        {"ATTR_VALUE_TYPE_MIRROR_GROUP",
         &DeviceOperationRegistry<Schema::MirrorGroup>::classOperations,
         {
             "OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE",
         }},
        {"ATTR_VALUE_TYPE_PARITY_GROUP",
         &DeviceOperationRegistry<Schema::ParityGroup>::classOperations,
         {
             "OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE",
         }},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
         &DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations,
         {
             "OPERATION_READ_PHYSICAL_DRIVE_INFO",
             "OPERATION_READ_EXTENDED_INFO",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
             "OPERATION_DISCOVER_PHYS",
             "OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE",
         }},
        {"ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE",
         &DeviceOperationRegistry<Schema::NonBrivanePhysicalDrive>::classOperations,
         {
             "OPERATION_READ_EXTENDED_INFO",
         }},
        {"ATTR_VALUE_TYPE_SEP",
         &DeviceOperationRegistry<Schema::SEP>::classOperations,
         {
             "OPERATION_DISCOVER_PHYS",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
         &DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations,
         {
             "OPERATION_DISCOVER_DRIVE_CAGES",
             "OPERATION_DISCOVER_EXPANDERS",
             "OPERATION_DISCOVER_SEPS",
         }},
        {"ATTR_VALUE_TYPE_HBA",
         &DeviceOperationRegistry<Schema::HostBusAdapter>::classOperations,
         {
             "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         }},
    };
    return classes;
}

// Records what the module hands to the command layer's status lists.
class RecordingStatusTarget : public Interface::StorageMod::StatusMappingTarget {
public:
    void addStatusMapping(std::uint16_t commandStatus, std::uint8_t scsiStatus, std::uint8_t senseKey,
                          std::uint8_t additionalSenseCode, std::uint8_t qualifier, const char* statusValue) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "pattern %04X %02X %02X %02X %02X %s", commandStatus, scsiStatus, senseKey,
                      additionalSenseCode, qualifier, statusValue);
        calls.push_back(text);
    }
    void addLowLevelStatusMapping(std::uint32_t lowLevelStatus, const char* statusValue) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "low-level %08X %s", lowLevelStatus, statusValue);
        calls.push_back(text);
    }

    std::vector<std::string> calls;
};

TEST(StorageRegistration, StepsDeclareEachClassesOperationsInOrder)
{
    RegistrationTest::expectStepsDeclare(Interface::StorageMod::registrationSteps(),
                                         Interface::StorageMod::registrationStepCount(), expectedClasses());
}

TEST(StorageRegistration, StepCountsPerClassAndInAll)
{
    // The module's own count of steps per class, and its totals.
    const struct {
        const char* deviceType;
        std::size_t steps;
    } counts[] = {
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", 19},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", 8},
        {"ATTR_VALUE_TYPE_MOD_ROOT", 8},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", 11},
        {"ATTR_VALUE_TYPE_ARRAY", 3},
        {"ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER", 1},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE", 2},
        {"ATTR_VALUE_TYPE_EXPANDER", 1},
        {"ATTR_VALUE_TYPE_MIRROR_GROUP", 1},
        {"ATTR_VALUE_TYPE_PARITY_GROUP", 1},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", 6},
        {"ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE", 1},
        {"ATTR_VALUE_TYPE_SEP", 3},
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", 3},
        {"ATTR_VALUE_TYPE_HBA", 1},
    };
    ASSERT_EQ(std::size(counts), expectedClasses().size());
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        EXPECT_STREQ(expectedClasses()[i].deviceType, counts[i].deviceType);
        EXPECT_EQ(expectedClasses()[i].operationNames.size(), counts[i].steps) << counts[i].deviceType;
    }
    EXPECT_EQ(Interface::StorageMod::registrationStepCount(), 69u);
    EXPECT_EQ(RegistrationTest::distinctNames(expectedClasses()), 48u);
}

TEST(StorageRegistration, RecordsEveryPairAndOneCreatorPerName)
{
    RegistrationTest::runInFreshProcess([] {
        RegistrationTest::fillSlotsFor(expectedClasses());
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();

        Interface::StorageMod::registerOperations();

        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount() - types, 15u);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, 69u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, 48u);
        RegistrationTest::expectRegistryOffers(expectedClasses());
    });
}

TEST(StorageRegistration, SecondRunChangesNoRegistry)
{
    RegistrationTest::runInFreshProcess([] {
        RegistrationTest::fillSlotsFor(expectedClasses());
        Interface::StorageMod::registerOperations();
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();
        const unsigned int sources = Core::EventSourceRegistry::entryCount();

        Interface::StorageMod::registerOperations();

        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount(), types);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), pairs);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), creators);
        EXPECT_EQ(Core::EventSourceRegistry::entryCount(), sources);
    });
}

TEST(StorageRegistration, OnlyDeclaredPairsCanBeEnabled)
{
    RegistrationTest::runInFreshProcess([] {
        RegistrationTest::fillSlotsFor(expectedClasses());
        Interface::StorageMod::registerOperations();

        // Offered by expanders, physical drives and enclosure processors only.
        Core::OperationRegistry::OperationList& enclosures =
            DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations();
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "OPERATION_DISCOVER_PHYS");
        EXPECT_TRUE(enclosures.empty());

        // A class named after a controller's operation gets an object of its own.
        Core::OperationRegistry::OperationList& cages = DeviceOperationRegistry<Schema::DriveCage>::classOperations();
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_DRIVE_CAGE", "OPERATION_DISCOVER_PHYSICAL_DRIVES");
        EXPECT_EQ(RegistrationTest::namesIn(cages), std::vector<std::string>{"OPERATION_DISCOVER_PHYSICAL_DRIVES"});
    });
}

TEST(StorageRegistration, RegistersTheDriverEventSourceOnce)
{
    RegistrationTest::runInFreshProcess([] {
        const unsigned int sources = Core::EventSourceRegistry::entryCount();
        Interface::StorageMod::registerOperations();
        Interface::StorageMod::registerOperations();
        EXPECT_EQ(Core::EventSourceRegistry::entryCount() - sources, 1u);

        Core::EventSourceRegistry::Entry* entry = nullptr;
        ASSERT_TRUE(Core::EventSourceRegistry::findEntry("EVENT_SOURCE_VEXMAR", entry));
        EXPECT_EQ(entry->instance, nullptr);
        EXPECT_EQ(entry->useCount, 0u);
        Core::EventSource* source = entry->creator->create();
        EXPECT_NE(dynamic_cast<EventSourceVexmar*>(source), nullptr);
        delete source;
    });
}

TEST(StorageRegistration, AddsTheFourStatusMappingsInOrder)
{
    RegistrationTest::runInFreshProcess([] {
        RecordingStatusTarget target;
        Interface::StorageMod::setStatusMappingTarget(&target);
        Interface::StorageMod::registerOperations();
        const std::vector<std::string> expected = {
            "pattern 00FF 02 05 24 FF ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB",
            "pattern 00FF 02 05 26 FF ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST",
            "low-level 8000000D ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN",
            "low-level 8000000C ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN",
        };
        EXPECT_EQ(target.calls, expected);

        // A second run hands the same four again; the command layer replaces
        // equal entries, so each stays once there.
        Interface::StorageMod::registerOperations();
        ASSERT_EQ(target.calls.size(), 8u);
        EXPECT_EQ(std::vector<std::string>(target.calls.begin() + 4, target.calls.end()), expected);
        Interface::StorageMod::setStatusMappingTarget(nullptr);
    });
}

}  // namespace

}  // namespace storage_registration_test
