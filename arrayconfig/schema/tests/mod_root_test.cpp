// The root: its id from the process-wide counter, its self reference, its
// clone and its attributes.
#include "schema/mod_root.h"

#include <gtest/gtest.h>

#include <string>

#include "core/device_factory.h"
#include "testing/schema_tree.h"

namespace mod_root_test {

namespace {

using namespace SchemaTree;

[[noreturn]] void firstRootsOfAProcess()
{
    Ptr first = SchemaTree::root();
    Ptr second = SchemaTree::root();
    const bool ok = id(first) == "MR:0" && id(second) == "MR:1";
    std::exit(ok ? 0 : 1);
}

TEST(ModRoot, TheFirstRootsOfAProcessAreNumberedFromZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstRootsOfAProcess(), ::testing::ExitedWithCode(0), "");
}

TEST(ModRoot, PublishesTypeIdAndLibraryVersion)
{
    Ptr root = SchemaTree::root();
    EXPECT_EQ(type(root), "ATTR_VALUE_TYPE_MOD_ROOT");
    EXPECT_EQ(id(root), std::string(root->getUniqueId().c_str()));
    EXPECT_EQ(std::string(root->getValueString("ATTR_NAME_QORLMOD_VERSION").c_str()), "6.2.25.0");
}

TEST(ModRoot, SharedPointersShareOneCount)
{
    Ptr root = SchemaTree::root();
    const long before = root.useCount();
    {
        Ptr again = root->getSharedThis();
        EXPECT_EQ(again.get(), root.get());
        EXPECT_EQ(root.useCount(), before + 1);
    }
    EXPECT_EQ(root.useCount(), before);
}

TEST(ModRoot, ACloneKeepsTheIdAndIsTheSameDevice)
{
    Ptr root = SchemaTree::root();
    Ptr copy = root->clone();
    EXPECT_NE(copy.get(), root.get());
    EXPECT_EQ(std::string(copy->getUniqueId().c_str()), std::string(root->getUniqueId().c_str()));
    EXPECT_TRUE(root->isSameDevice(copy.get()));
    EXPECT_TRUE(copy->isSameDevice(root.get()));
    EXPECT_EQ(copy->getSharedThis().get(), copy.get());
    EXPECT_FALSE(root->isSameDevice(SchemaTree::root().get()));
}

[[noreturn]] void factoryMakesOneRoot()
{
    Schema::installRootMaker();
    Ptr first = Core::DeviceFactory().getRoot();
    Ptr second = Core::DeviceFactory().getRoot();
    const bool ok = first && first.get() == second.get() && dynamic_cast<Schema::ModRoot*>(first.get()) != nullptr;
    std::exit(ok ? 0 : 1);
}

TEST(ModRoot, TheFactoryMakesTheRootOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(factoryMakesOneRoot(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace mod_root_test
