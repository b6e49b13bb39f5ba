// The operations that reach a device directly, as the read layer's rows
// declare them: enabled on a class that offers it, each builds an operation
// of its own name and kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device_operation.h"
#include "core/operation_registry.h"
#include "reads/reads_registration.h"
#include "testing/registration_test_support.h"

namespace raw_command_registration_test {

namespace {

TEST(RawCommandRegistration, EveryRowMakesTheOperationOfItsName)
{
    RegistrationTest::runInFreshProcess([] {
        Operations::provideControllerReadOperations();
        const struct {
            const char* deviceType;
            Core::OperationRegistry::OperationList& (*classOperations)();
            const char* name;
            int kind;
        } rows[] = {
            {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE", &DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations,
             "OPERATION_READ_EXTENDED_INFO", 0},
            {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
             "OPERATION_READ_BMIC_COMMAND", 0},
            {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
             "OPERATION_WRITE_BMIC_COMMAND", 1},
            {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
             "OPERATION_READ_SCSI_COMMAND", 0},
            {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER", &DeviceOperationRegistry<Schema::ArrayController>::classOperations,
             "OPERATION_WRITE_SCSI_COMMAND", 1},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            Core::OperationRegistry::OperationList& list = row.classOperations();
            const std::size_t before = list.size();
            Core::OperationRegistry::enableOperation(row.deviceType, row.name);
            ASSERT_EQ(list.size(), before + 1);
            const Common::shared_ptr<Core::DeviceOperation>& operation = list.back();
            EXPECT_EQ(std::string(operation->getName().c_str()), row.name);
            EXPECT_EQ(operation->getKind(), row.kind);
        }
    });
}

}  // namespace

}  // namespace raw_command_registration_test
