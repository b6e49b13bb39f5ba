/*
 * Checks that an operation class offered to the slots can be created by name, and that
 * registration steps record an operation only once its slot is filled. The first two tests look at
 * slots alone, one filled and one empty. The last runs the same step table twice, filling the
 * missing slot in between, and compares registry counts and the class's operation list after each
 * run.
 */
#include "core/registration_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/operation_registry.h"
#include "testing/registration_test_support.h"

namespace registration_steps_test {

namespace {

// Only its class list is used.
class SlotTestDevice;

class ProvidedOperation : public Core::DeviceOperation {
public:
    ProvidedOperation() : Core::DeviceOperation(7) {}
    // The slot is keyed by this text, so the literals in the test below must match it exactly.
    Common::string getName() const override { return "OPERATION_SLOT_TEST_PROVIDED"; }
    int getKind() const override { return 1; }
};

TEST(OperationCreatorSlots, ProvideFillsTheSlotOfTheOperationsOwnName)
{
    Core::OperationCreatorSlots::provide<ProvidedOperation>();
    ASSERT_TRUE(Core::OperationCreatorSlots::isFilled("OPERATION_SLOT_TEST_PROVIDED"));

    // The caller owns the returned creator, hence the unique_ptr.
    std::unique_ptr<DeviceOperationCreatorBase> creator(
        Core::OperationCreatorSlots::makeCreator("OPERATION_SLOT_TEST_PROVIDED"));
    ASSERT_NE(creator, nullptr);
    Common::shared_ptr<Core::DeviceOperation> first = creator->create();
    Common::shared_ptr<Core::DeviceOperation> second = creator->create();
    EXPECT_NE(dynamic_cast<ProvidedOperation*>(first.get()), nullptr);
    // Both operations are still held here, so differing addresses prove two separate objects, not
    // reused memory.
    EXPECT_NE(first.get(), second.get());
}

TEST(OperationCreatorSlots, AnEmptySlotMakesNoCreator)
{
    EXPECT_FALSE(Core::OperationCreatorSlots::isFilled("OPERATION_SLOT_TEST_NEVER_FILLED"));
    EXPECT_EQ(Core::OperationCreatorSlots::makeCreator("OPERATION_SLOT_TEST_NEVER_FILLED"), nullptr);
}

TEST(RegistrationSteps, AStepWithAnEmptySlotIsRecordedOnceTheSlotIsFilled)
{
    RegistrationTest::runInFreshProcess([] {
        // Must outlive the steps, which hold its address.
        const Core::RegistrationClass slotTestClass{"ATTR_VALUE_TYPE_SLOT_TEST",
                                                    &DeviceOperationRegistry<SlotTestDevice>::classOperations};
        const Core::RegistrationStep steps[] = {
            {&slotTestClass, "OPERATION_SLOT_TEST_FIRST"},
            {&slotTestClass, "OPERATION_SLOT_TEST_LATE"},
        };
        Core::OperationRegistry::OperationList& list = DeviceOperationRegistry<SlotTestDevice>::classOperations();
        RegistrationTest::fillSlot("OPERATION_SLOT_TEST_FIRST");

        // Later checks use differences from these counts, so entries already registered don't
        // matter.
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();
        Core::performRegistrationSteps(steps, 2);
        // Two steps ran but only the first had a filled slot, so each count grows by 1.
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, 1u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, 1u);

        // The type was recorded with its list by the step, slot or no slot.
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_SLOT_TEST", "OPERATION_SLOT_TEST_FIRST");
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_SLOT_TEST", "OPERATION_SLOT_TEST_LATE");
        EXPECT_EQ(RegistrationTest::namesIn(list), std::vector<std::string>{"OPERATION_SLOT_TEST_FIRST"});

        RegistrationTest::fillSlot("OPERATION_SLOT_TEST_LATE");
        Core::performRegistrationSteps(steps, 2);
        // The total is 2, not 3: repeating the first step adds nothing.
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, 2u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, 2u);
        Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_SLOT_TEST", "OPERATION_SLOT_TEST_LATE");
        EXPECT_EQ(RegistrationTest::namesIn(list),
                  (std::vector<std::string>{"OPERATION_SLOT_TEST_FIRST", "OPERATION_SLOT_TEST_LATE"}));
    });
}

}  // namespace

}  // namespace registration_steps_test
