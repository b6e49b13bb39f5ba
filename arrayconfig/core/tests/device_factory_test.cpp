// The root holder is filled once per process and never emptied, so each
// scenario runs in a process of its own, started afresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/device_factory.h"
#include "core/tests/scripted_world.h"
#include "testing/test_schema.h"

namespace device_factory_test {

namespace {

#define FRESH_CHECK(condition)                                                                 \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::exit(1);                                                                      \
        }                                                                                      \
    } while (0)

int g_rootsMade = 0;

Core::Device* makeTestRoot()
{
    ++g_rootsMade;
    // The root keeps a pointer to itself, so it outlives this handle.
    return TestSchema::Root::create().get();
}

class DeviceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DeviceFactoryTest, TheRootIsMadeAndRefreshedOnceOnFirstUse)
{
    EXPECT_EXIT(
        {
            ScriptedWorld::World world;
            ScriptedWorld::buildSmallWorld(world);
            Core::DeviceFactory factory;
            FRESH_CHECK(!factory.getRoot());

            Core::DeviceFactory::setRootMaker(makeTestRoot);
            Common::shared_ptr<Core::Device> root = factory.getRoot();
            FRESH_CHECK(root);
            FRESH_CHECK(g_rootsMade == 1);
            // A refresh of the root: its discovery does not run, its
            // children are neither rediscovered nor dropped.
            FRESH_CHECK(world.log == std::vector<std::string>{"notice ROOT"});
            FRESH_CHECK(root->childrenBegin() == root->childrenEnd());

            Core::DeviceFactory another;
            FRESH_CHECK(another.getRoot().get() == root.get());
            FRESH_CHECK(factory.getRoot().get() == root.get());
            FRESH_CHECK(g_rootsMade == 1);
            FRESH_CHECK(world.log.size() == 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace device_factory_test
