// The framework: matching the script's controller sections, the maintenance
// step, the SSP and path-mode step and the splitting into sub-sections.
#include <gtest/gtest.h>

#include "actioneers/configure.h"
#include "actioneers/tests/harness.h"

namespace {

using Harness::Script;
using Harness::World;
using Harness::localController;

TEST(ActioneerMatchTest, SlotThatMatchesNothingIsReportedAndNothingRuns)
{
    World world;
    world.controllers.push_back(localController("1", "1"));
    Script script({"Action= Configure", "Method= Custom", "Controller= SLOT 9", "ClearConfigurationWithDataLoss= Yes"});
    Harness::apply<CConfigActioneer>(world, script);
    EXPECT_EQ(script.entries(), (std::vector<std::string>{"ERROR: (2819) Invalid Controller \"SLOT 9\""}));
    EXPECT_TRUE(world.log.empty());
}

}  // namespace
