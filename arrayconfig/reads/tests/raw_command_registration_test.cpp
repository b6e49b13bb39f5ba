// The registration of the operations that reach a device directly: each
// slot, once provided, makes the operation of its own name. Filling a slot
// enables nothing, so no device list is consulted here.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/registration_steps.h"
#include "reads/raw_command_registration.h"

namespace raw_command_registration_test {

namespace {

TEST(RawCommandRegistration, EverySlotMakesTheOperationOfItsName)
{
    Operations::provideSsdAndRawCommandOperations();
    const struct {
        const char* name;
        int kind;
    } rows[] = {
        {"OPERATION_READ_EXTENDED_INFO", 0}, {"OPERATION_READ_BMIC_COMMAND", 0}, {"OPERATION_WRITE_BMIC_COMMAND", 1},
        {"OPERATION_READ_SCSI_COMMAND", 0},  {"OPERATION_WRITE_SCSI_COMMAND", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Core::OperationCreatorSlots::isFilled(row.name));
        std::unique_ptr<DeviceOperationCreatorBase> creator(Core::OperationCreatorSlots::makeCreator(row.name));
        ASSERT_NE(creator, nullptr);
        const Common::shared_ptr<Core::DeviceOperation> operation = creator->create();
        EXPECT_EQ(std::string(operation->getName().c_str()), row.name);
        EXPECT_EQ(operation->getKind(), row.kind);
    }
}

}  // namespace

}  // namespace raw_command_registration_test
