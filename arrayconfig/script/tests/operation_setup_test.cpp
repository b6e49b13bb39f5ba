// The program's two start-up lists, read as the set-ups enable them: the
// rules their order keeps, and what each set-up leaves in the class lists.
#include <gtest/gtest.h>

#include <string>

#include "commands/scsi_status.h"
#include "script/capture_model.h"
#include "script/operation_setup.h"
#include "testing/expected_run_order.h"
#include "testing/registration_test_support.h"
#include "testing/start_up_list_checks.h"

namespace operation_setup_test {

namespace {

bool hasLowLevelMapping(std::uint32_t lowLevelStatus, const char* value)
{
    for (const auto& entry : SCSIStatus::lowLevelStatusMappings())
        if (entry.lowLevelStatus == lowLevelStatus && entry.status == Common::string(value))
            return true;
    return false;
}

// Each list is checked after its own set-up alone, so that a pair counts as
// declared only when the modules that set-up starts declare it.
TEST(OperationSetupTest, FullListKeepsTheRunOrderRules)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupOperations();
        StartUpListTest::expectProgramListKeepsItsRules(StartUpList::fullListPairs());
    });
}

TEST(OperationSetupTest, DiscoveryListKeepsTheRunOrderRules)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupDiscoveryOperations();
        StartUpListTest::expectProgramListKeepsItsRules(StartUpList::discoveryListPairs());
    });
}

TEST(OperationSetupTest, CaptureRunEnablesTheFullListOnly)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupOperations();
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::fullList()});
        // Running it again adds nothing.
        ConfigCapture::setupOperations();
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::fullList()});
    });
}

// The operations both lists name stand twice once the script is applied.
TEST(OperationSetupTest, InputRunEnablesTheShortListThenTheFullOneAfterIt)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupDiscoveryOperations();
        ConfigCapture::setupDiscoveryOperations();
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::shortList()});
        ConfigCapture::setupOperations();
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::shortList(), &ExpectedRunOrder::fullList()});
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
