// The run order of every device class as the real start-ups leave it: the
// program's two set-ups, against their run order written out by hand, and the
// test build's pairs after them. Within a class the order of the enabled
// operations is the order they run in.
#include <gtest/gtest.h>

#include "frontend/test_startup/test_startup.h"
#include "script/capture_model.h"
#include "script/operation_setup.h"
#include "testing/expected_run_order.h"
#include "testing/registration_test_support.h"
#include "testing/start_up_list_checks.h"

namespace run_order_test {

namespace {

using StartUpListTest::joined;

// The test-only pairs are those the program never enables: one it also
// enabled would run twice in a test build.
TEST(RunOrderTest, TestBuildEnablesNoPairOfTheFullListAgain)
{
    StartUpListTest::expectNoPairTwice(joined({StartUpList::fullListPairs(), TestStartup::testOnlyPairs()}));
}

TEST(RunOrderTest, TestBuildCaptureRunEnablesItsPairsAfterTheFullList)
{
    RegistrationTest::runInFreshProcess([] {
        TestStartup::setupOperations();
        StartUpListTest::expectEveryPairDeclared(TestStartup::testOnlyPairs());
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::fullList()}, TestStartup::testOnlyPairs());
    });
}

// The test-only operations are writes and discoveries of the full list's run;
// an input run's first discovery stays as the program has it.
TEST(RunOrderTest, TestBuildInputRunKeepsTheProgramsFirstDiscovery)
{
    RegistrationTest::runInFreshProcess([] {
        TestStartup::install();
        ConfigCapture::setupDiscoveryOperations();
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::shortList()});
        ConfigCapture::setupOperations();
        StartUpListTest::expectClassListsAre({&ExpectedRunOrder::shortList(), &ExpectedRunOrder::fullList()},
                                             TestStartup::testOnlyPairs());
    });
}

}  // namespace

}  // namespace run_order_test
