/*
 * Checks Core::declareOperations through the process-wide tables of Core::OperationRegistry: what
 * one row adds to them, and whether its operation can then be enabled for a class. Each test runs
 * in a fresh process and takes the table counts just before declaring, so its checks rest on
 * differences rather than absolute numbers. Enabling then puts an object into the list that a
 * class constant leads to, and the tests read the outcome there.
 */
#include "core/operation_declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/operation_registry.h"
#include "testing/registration_test_support.h"

namespace operation_declarations_test {

namespace {

// Only their class lists are used.
class FirstTestDevice;
class SecondTestDevice;

// The name returned here is what a row's own name is held against: the first test declares it
// under the same text, the second under a different one and gets nothing registered.
class DeclaredOperation : public Core::DeviceOperation {
public:
    DeclaredOperation() : Core::DeviceOperation(7) {}
    Common::string getName() const override { return "OPERATION_DECLARATION_TEST"; }
    int getKind() const override { return 1; }
};

// The second member is a function pointer, so the class list is fetched anew at each check and
// shows what enabling has added since.
const Core::RegistrationClass FIRST_CLASS{"ATTR_VALUE_TYPE_DECLARATION_TEST_FIRST",
                                          &DeviceOperationRegistry<FirstTestDevice>::classOperations};
const Core::RegistrationClass SECOND_CLASS{"ATTR_VALUE_TYPE_DECLARATION_TEST_SECOND",
                                           &DeviceOperationRegistry<SecondTestDevice>::classOperations};

TEST(DeclareOperations, ARowDeclaresItsPairForEachClassWithOneCreator)
{
    RegistrationTest::runInFreshProcess([] {
        const Core::OperationDeclaration rows[] = {
            {{&FIRST_CLASS, &SECOND_CLASS}, "OPERATION_DECLARATION_TEST", &Core::creatorOf<DeclaredOperation>},
        };
        // Baselines for the differences below. One row with two classes adds 2 types and 2 pairs
        // but 1 creator, because both pairs carry the same operation name and share it.
        const unsigned int types = Core::OperationRegistry::deviceTypeCount();
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();
        Core::declareOperations(rows);
        EXPECT_EQ(Core::OperationRegistry::deviceTypeCount() - types, 2u);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, 2u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, 1u);

        // Declaring enables nothing; each class then offers the operation.
        EXPECT_TRUE(FIRST_CLASS.classOperations().empty());
        for (const Core::RegistrationClass* deviceClass : {&FIRST_CLASS, &SECOND_CLASS}) {
            Core::OperationRegistry::enableOperation(deviceClass->deviceType, "OPERATION_DECLARATION_TEST");
            EXPECT_EQ(RegistrationTest::namesIn(deviceClass->classOperations()),
                      std::vector<std::string>{"OPERATION_DECLARATION_TEST"});
        }

        // A second declaration changes nothing.
        Core::declareOperations(rows);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount() - pairs, 2u);
        EXPECT_EQ(Core::OperationRegistry::creatorCount() - creators, 1u);
    });
}

TEST(DeclareOperations, ARowUnderANameItsOperationDoesNotReportDeclaresNothing)
{
    RegistrationTest::runInFreshProcess([] {
        const Core::OperationDeclaration rows[] = {
            {{&FIRST_CLASS}, "OPERATION_DECLARATION_TEST_MISNAMED", &Core::creatorOf<DeclaredOperation>},
        };
        const unsigned int pairs = Core::OperationRegistry::operationPairCount();
        const unsigned int creators = Core::OperationRegistry::creatorCount();
        Core::declareOperations(rows);
        EXPECT_EQ(Core::OperationRegistry::operationPairCount(), pairs);
        EXPECT_EQ(Core::OperationRegistry::creatorCount(), creators);
        // Both names are tried: the row must be dropped whole, neither kept under the name it
        // gives nor filed under the one the operation reports.
        Core::OperationRegistry::enableOperation(FIRST_CLASS.deviceType, "OPERATION_DECLARATION_TEST_MISNAMED");
        Core::OperationRegistry::enableOperation(FIRST_CLASS.deviceType, "OPERATION_DECLARATION_TEST");
        EXPECT_TRUE(FIRST_CLASS.classOperations().empty());
    });
}

}  // namespace

}  // namespace operation_declarations_test
