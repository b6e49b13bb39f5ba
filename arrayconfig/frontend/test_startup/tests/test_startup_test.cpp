// The test start-up list names only operations that exist: a misspelt or
// unregistered pair would be enabled as nothing, and the tests that rely on it
// would pass without ever running the operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/operation_declarations.h"
#include "frontend/test_startup/test_startup.h"
#include "testing/registration_test_support.h"

namespace test_startup_test {

namespace {

namespace Classes = Core::RegisteredClasses;

const Core::RegistrationClass* classOfType(const std::string& deviceType)
{
    for (const Core::RegistrationClass* deviceClass :
         {&Classes::ModRoot, &Classes::StorageSystem, &Classes::ArrayController, &Classes::NonBrivaneController,
          &Classes::HostBusAdapter, &Classes::StorageEnclosure, &Classes::DriveCage, &Classes::Expander,
          &Classes::SEP, &Classes::Array, &Classes::LogicalDrive, &Classes::MirrorGroup, &Classes::ParityGroup,
          &Classes::PhysicalDrive, &Classes::NonBrivanePhysicalDrive, &Classes::Initiator, &Classes::TapeDrive})
        if (deviceType == deviceClass->deviceType)
            return deviceClass;
    return nullptr;
}

TEST(TestStartupTest, EveryTestOnlyPairIsEnabledAfterTheSetUp)
{
    RegistrationTest::runInFreshProcess([] {
        TestStartup::setupOperations();
        for (const TestStartup::EnabledPair& pair : TestStartup::testOnlyPairs()) {
            SCOPED_TRACE(std::string(pair.deviceType) + " " + pair.operationName);
            const Core::RegistrationClass* deviceClass = classOfType(pair.deviceType);
            ASSERT_NE(deviceClass, nullptr);
            const std::vector<std::string> names = RegistrationTest::namesIn(deviceClass->classOperations());
            EXPECT_NE(std::find(names.begin(), names.end(), pair.operationName), names.end());
        }
    });
}

}  // namespace

}  // namespace test_startup_test
