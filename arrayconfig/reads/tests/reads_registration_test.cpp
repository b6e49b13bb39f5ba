// The read layer's declarations: the information reads and the raw BMIC
// and SCSI commands, class by class, checked against the registry
// they fill.
#include "reads/reads_registration.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/operation_registry.h"
#include "testing/registration_test_support.h"

namespace reads_registration_test {

namespace {

using RegistrationTest::ExpectedClass;

// What the layer declares, class by class in the order the classes first
// appear in the storage module's declarations, each class's operations in that
// order.
const std::vector<ExpectedClass>& expectedClasses()
{
    // Built on the first call and shared by all later ones. The second member of each entry is the
    // address of classOperations, not its result, so building the table fetches no operation list.
    // One operation name may stand under several classes: OPERATION_READ_SCSI_COMMAND appears
    // under four. The order of classes and names is part of the expectation, so a new operation
    // belongs at its place in the declarations, not simply at the end.
    static const std::vector<ExpectedClass> classes = {
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
         &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
         {
             "OPERATION_READ_ARRAY_CONTROLLER_INFO",
             "OPERATION_READ_BMIC_COMMAND",
             "OPERATION_WRITE_BMIC_COMMAND",
             "OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
         &DeviceOperationRegistry<Schema::LogicalDrive>::classOperations,
         {
             "OPERATION_READ_EXPAND_REBUILD_INFO",
             "OPERATION_READ_LOGICAL_DRIVE_INFO",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
         &DeviceOperationRegistry<Schema::StorageSystem>::classOperations,
         {
             "OPERATION_READ_BMIC_COMMAND",
             "OPERATION_READ_STORAGE_SYSTEM_INFO",
         }},
        {"ATTR_VALUE_TYPE_ARRAY",
         &DeviceOperationRegistry<Schema::Array>::classOperations,
         {
             "OPERATION_READ_ARRAY_INFO",
         }},
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
         &DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations,
         {
             "OPERATION_READ_PHYSICAL_DRIVE_INFO",
             "OPERATION_READ_EXTENDED_INFO",
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
        {"ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE",
         &DeviceOperationRegistry<Schema::NonBrivanePhysicalDrive>::classOperations,
         {
             "OPERATION_READ_EXTENDED_INFO",
         }},
        {"ATTR_VALUE_TYPE_SEP",
         &DeviceOperationRegistry<Schema::SEP>::classOperations,
         {
             "OPERATION_READ_SCSI_COMMAND",
             "OPERATION_WRITE_SCSI_COMMAND",
         }},
    };
    return classes;
}

// Checks the table above against counts written out separately, without running the declarations.
// The class counts add up to 6 + 4 + 2 + 1 + 4 + 1 + 2 = 20 pairs. Only 12 names are distinct,
// because the two SCSI commands occur four times each, and the BMIC read and the extended-info
// read twice each. A new operation changes its class count and the 20, and the 12 only if its name
// is new.
TEST(ReadsRegistration, OperationCountsPerClassAndInAll)
{
    RegistrationTest::expectOperationCounts(expectedClasses(),
                                            {
                                                {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", 6},
                                                {"ATTR_VALUE_TYPE_LOGICAL_DRIVE", 4},
                                                {"ATTR_VALUE_TYPE_STORAGE_SYSTEM", 2},
                                                {"ATTR_VALUE_TYPE_ARRAY", 1},
                                                {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", 4},
                                                {"ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE", 1},
                                                {"ATTR_VALUE_TYPE_SEP", 2},
                                            },
                                            20u, 12u);
}

TEST(ReadsRegistration, RecordsEveryPairAndOneCreatorPerName)
{
    // Stops this test at once if a class was added or dropped in the table, before the pairs are
    // compared.
    ASSERT_EQ(expectedClasses().size(), 7u);
    RegistrationTest::expectDeclaresEveryPair(&Operations::provideControllerReadOperations, expectedClasses());
}

// Guards against declarations that pile up: running the provider again must not add a pair or a
// creator a second time.
TEST(ReadsRegistration, SecondRunChangesNoRegistry)
{
    RegistrationTest::expectSecondDeclarationChangesNothing(&Operations::provideControllerReadOperations);
}

TEST(ReadsRegistration, OnlyDeclaredPairsCanBeEnabled)
{
    // The registries are global, so enabling operations happens in a process of its own and leaves
    // nothing behind for other tests.
    RegistrationTest::runInFreshProcess([] {
        // Must come first: a pair can be enabled only after it has been declared.
        Operations::provideControllerReadOperations();

        // Offered by physical drives of both kinds only.
        Core::OperationRegistry::OperationList& enclosureProcessors =
            DeviceOperationRegistry<Schema::SEP>::classOperations();
        // The operation name is known from the drives, but not for this class, so the call has to
        // leave the list empty.
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_SEP", "OPERATION_READ_EXTENDED_INFO");
        EXPECT_TRUE(enclosureProcessors.empty());

        // A class named after a drive's operation gets an object of its own.
        Core::OperationRegistry::OperationList& otherDrives =
            DeviceOperationRegistry<Schema::NonBrivanePhysicalDrive>::classOperations();
        // The list was fetched by reference before this call, so the enabled operation shows up in
        // it without fetching it again.
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE",
                                                 "OPERATION_READ_EXTENDED_INFO");
        // The exact comparison shows that one enable call adds one operation, and that declaring
        // alone had put nothing into the list.
        EXPECT_EQ(RegistrationTest::namesIn(otherDrives), std::vector<std::string>{"OPERATION_READ_EXTENDED_INFO"});
    });
}

}  // namespace

}  // namespace reads_registration_test
