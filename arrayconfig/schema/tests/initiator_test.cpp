#include "schema/initiator.h"

#include <gtest/gtest.h>

#include "schema/phy.h"
#include "testing/device_tree_builders.h"

namespace initiator_test {

namespace {

using namespace TreeBuilders;

TEST(InitiatorClass, IdBelowItsStorageSystem)
{
    Tree tree;
    const DevicePtr system = attach(tree.root(), newStorageSystem("S"));
    const DevicePtr initiator = attach(system, new Schema::Initiator("H1"));
    EXPECT_EQ(idOf(initiator), "SS:S,I:H1");
    EXPECT_EQ(text(*initiator, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_INITIATOR");
    EXPECT_EQ(text(*initiator, "ATTR_NAME_INITIATOR_ID"), "H1");

    // A rename by an operation moves the id and the identity with it.
    initiator->publishAttribute(Core::AttributePair("ATTR_NAME_INITIATOR_ID", "H2"));
    EXPECT_EQ(initiator->getUniqueId(), "SS:S,I:H2");
    const Schema::Initiator renamed("H2");
    EXPECT_TRUE(initiator->isSameDevice(&renamed));
    EXPECT_EQ(dynamic_cast<Schema::Initiator&>(*initiator->clone()).getValueString("ATTR_NAME_INITIATOR_ID"), "H2");
}

TEST(InitiatorClass, SameDeviceByTypeAndIdentifierAttributes)
{
    const Schema::Initiator initiator("H1");
    const Schema::Initiator same("H1");
    const Schema::Initiator other("H9");
    Schema::Initiator withoutId("H1");
    withoutId.unpublishAttribute("ATTR_NAME_INITIATOR_ID");
    Schema::Phy otherType(1);
    otherType.publishAttribute(Core::AttributePair("ATTR_NAME_INITIATOR_ID", "H1"));
    Schema::Phy posingAsInitiator(2);
    posingAsInitiator.publishAttribute(Core::AttributePair("ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_INITIATOR"));
    posingAsInitiator.publishAttribute(Core::AttributePair("ATTR_NAME_INITIATOR_ID", "H1"));

    EXPECT_TRUE(initiator.isSameDevice(&same));
    EXPECT_FALSE(initiator.isSameDevice(&other));
    EXPECT_FALSE(initiator.isSameDevice(&withoutId));
    EXPECT_FALSE(withoutId.isSameDevice(&initiator));
    EXPECT_FALSE(initiator.isSameDevice(&otherType));
    EXPECT_TRUE(initiator.isSameDevice(&posingAsInitiator));
    EXPECT_FALSE(initiator.isSameDevice(nullptr));
}

}  // namespace

}  // namespace initiator_test
