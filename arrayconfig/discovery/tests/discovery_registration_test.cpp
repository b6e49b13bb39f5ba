// Discovery's declarations: the discover operations that build the tree
// below the root, the association operations and the root's discovery
// switches, class by class, checked against the registry
// they fill.
#include "discovery/discovery_registration.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/operation_registry.h"
#include "testing/registration_test_support.h"

namespace discovery_registration_test {

namespace {

using RegistrationTest::ExpectedClass;

// What the layer declares, class by class in the order the classes first
// appear in the storage module's declarations, each class's operations in that
// order.
const std::vector<ExpectedClass>& expectedClasses()
{
    // Built on the first call and kept, so the returned reference stays valid for the tests that
    // use it. A row holds the type name, a pointer to the function that returns the class's
    // operation list, and the operation names. One name may stand under several classes:
    // OPERATION_DISCOVER_PHYS is listed for expanders, physical drives and SEPs. When a
    // declaration is added or moved, its row here and the counts in the first test have to follow.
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
             "OPERATION_WRITE_REENUMERATE",
             "OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS",
         }},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
         &DeviceOperationRegistry<Schema::LogicalDrive>::classOperations,
         {
             "OPERATION_DISCOVER_DISK_EXTENTS",
             "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
             "OPERATION_DISCOVER_MIRROR_GROUPS",
             "OPERATION_DISCOVER_PARITY_GROUPS",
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
             "OPERATION_WRITE_REENUMERATE",
         }},
        {"ATTR_VALUE_TYPE_ARRAY",
         &DeviceOperationRegistry<Schema::Array>::classOperations,
         {
             "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
             "OPERATION_DISCOVER_LOGICAL_DRIVES",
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
             "OPERATION_DISCOVER_PHYS",
             "OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE",
         }},
        {"ATTR_VALUE_TYPE_SEP",
         &DeviceOperationRegistry<Schema::SEP>::classOperations,
         {
             "OPERATION_DISCOVER_PHYS",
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

// Guards the table itself: the numbers are written out a second time, so an entry dropped from or
// added to the table by mistake does not go unnoticed.
TEST(DiscoveryRegistration, OperationCountsPerClassAndInAll)
{
    // The per-class counts add up to 49 pairs of class and operation. Of these, 13 repeat a name
    // already listed under an earlier class: six for the storage system, two each for the drive
    // cage and the storage enclosure, one each for the physical drive, the SEP and the HBA. That
    // leaves 36 distinct names.
    RegistrationTest::expectOperationCounts(expectedClasses(),
                                            {
                                                {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", 13},
                                                {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", 4},
                                                {"ATTR_VALUE_TYPE_MOD_ROOT", 8},
                                                {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", 9},
                                                {"ATTR_VALUE_TYPE_ARRAY", 2},
                                                {"ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER", 1},
                                                {"ATTR_VALUE_TYPE_DRIVE_CAGE", 2},
                                                {"ATTR_VALUE_TYPE_EXPANDER", 1},
                                                {"ATTR_VALUE_TYPE_MIRROR_GROUP", 1},
                                                {"ATTR_VALUE_TYPE_PARITY_GROUP", 1},
                                                {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", 2},
                                                {"ATTR_VALUE_TYPE_SEP", 1},
                                                {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", 3},
                                                {"ATTR_VALUE_TYPE_HBA", 1},
                                            },
                                            49u, 36u);
}

// Checks the declarations against the table, where the same name under two classes makes two pairs
// but calls for one creator.
TEST(DiscoveryRegistration, RecordsEveryPairAndOneCreatorPerName)
{
    // Stops here when a class is missing, since a comparison with an incomplete table would say
    // little about the declarations.
    ASSERT_EQ(expectedClasses().size(), 14u);
    RegistrationTest::expectDeclaresEveryPair(&Operations::provideDiscoveryOperations, expectedClasses());
}

// Declaring has to be repeatable: a process that calls the provider twice must end up with the
// same registries as after one call.
TEST(DiscoveryRegistration, SecondRunChangesNoRegistry)
{
    // The provider is handed over as a function pointer, so the helper decides when the
    // declarations run.
    RegistrationTest::expectSecondDeclarationChangesNothing(&Operations::provideDiscoveryOperations);
}

// Declaring and enabling are two steps. A declared pair can be enabled later, and a class's
// operation list stays empty until that happens.
TEST(DiscoveryRegistration, OnlyDeclaredPairsCanBeEnabled)
{
    // Enabling changes lists that belong to the whole process, so this runs in a process of its
    // own and leaves nothing enabled for the other tests. The declarations come first, because
    // enabling looks for a declared pair.
    RegistrationTest::runInFreshProcess([] {
        Operations::provideDiscoveryOperations();

        // Offered by expanders, physical drives and enclosure processors only.
        Core::OperationRegistry::OperationList& enclosures =
            DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations();
        // The name is declared, but for other classes, so the test shows that the pair counts and
        // not the name alone.
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "OPERATION_DISCOVER_PHYS");
        // The list was taken by reference and would show an added operation. That it is empty also
        // shows that declaring the enclosure's three operations did not enable them.
        EXPECT_TRUE(enclosures.empty());

        // A class named after a controller's operation gets an object of its own.
        Core::OperationRegistry::OperationList& cages = DeviceOperationRegistry<Schema::DriveCage>::classOperations();
        // The name is declared for the array controller and the storage system as well; enabling
        // it for the cage must fill the cage's own list.
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_DRIVE_CAGE", "OPERATION_DISCOVER_PHYSICAL_DRIVES");
        // Exactly one entry is expected: the cage's other declared operation,
        // OPERATION_DISCOVER_TAPE_DRIVES, was not enabled and must not come along.
        EXPECT_EQ(RegistrationTest::namesIn(cages), std::vector<std::string>{"OPERATION_DISCOVER_PHYSICAL_DRIVES"});
    });
}

}  // namespace

}  // namespace discovery_registration_test
