#include "schema/storage_enclosure.h"

#include <gtest/gtest.h>

#include "schema/controller_devices.h"
#include "testing/device_tree_builders.h"

namespace storage_enclosure_test {

namespace {

using namespace TreeBuilders;
using BoxPort = Schema::StorageEnclosure::BoxPort;

std::vector<std::pair<int, int> > pairsOf(Schema::StorageEnclosure& enclosure)
{
    std::vector<std::pair<int, int> > pairs;
    for (const BoxPort& pair : enclosure.getBoxPortList())
        pairs.emplace_back(pair.first, pair.second);
    return pairs;
}

TEST(StorageEnclosureClass, PublishesBoxAndSerialAsGiven)
{
    const Schema::StorageEnclosure enclosure(255, "", "ID-1", 4);
    EXPECT_EQ(text(enclosure, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE");
    EXPECT_EQ(text(enclosure, "ATTR_NAME_BOX"), "255");
    EXPECT_TRUE(enclosure.hasAttribute("ATTR_NAME_SERIAL_NUMBER"));
    EXPECT_EQ(text(enclosure, "ATTR_NAME_SERIAL_NUMBER"), "");
    EXPECT_EQ(enclosure.getIdentity(), "ID-1");
    EXPECT_EQ(enclosure.getPassThroughTarget(), 4);
}

TEST(StorageEnclosureClass, SameDeviceAndIdFollowTheIdentityOnly)
{
    const struct {
        const char* name;
        const char* identityA;
        const char* identityB;
        bool same;
    } rows[] = {
        {"equal identity", "5001438", "5001438", true},
        {"case counts", "abc", "ABC", false},
        {"empty identities", "", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Tree tree;
        const DevicePtr controller = attach(tree.root(), newController("3"));
        const DevicePtr a = attach(controller, new Schema::StorageEnclosure(1, "SN-A", row.identityA, 0));
        const Schema::StorageEnclosure b(2, "SN-B", row.identityB, 1);
        EXPECT_EQ(a->isSameDevice(&b), row.same);
        EXPECT_EQ(idOf(a), std::string("AC:3,SE:") + row.identityA);
    }
    const Schema::StorageEnclosure enclosure(1, "S", "I", 0);
    const Schema::HostBusAdapter adapter(nullptr);
    EXPECT_FALSE(enclosure.isSameDevice(&adapter));
    EXPECT_FALSE(enclosure.isSameDevice(nullptr));
}

TEST(StorageEnclosureClass, OwnerIsTheStorageSystemAboveTheController)
{
    Tree tree;
    const DevicePtr system = attach(tree.root(), newStorageSystem("BOX9"));
    const DevicePtr controller = attach(system, newController("3"));
    const DevicePtr enclosure = attach(controller, new Schema::StorageEnclosure(0, "S", "ENC", 0));
    EXPECT_EQ(idOf(enclosure), "SS:BOX9,SE:ENC");

    const DevicePtr adapter = attach(tree.root(), new Schema::HostBusAdapter(nullptr));
    adapter->publishAttribute(Core::AttributePair("ATTR_NAME_WWN_PORT", "P1"));
    const DevicePtr sasEnclosure = attach(adapter, new Schema::StorageEnclosure(1, "S", "50014380", 0));
    EXPECT_EQ(idOf(sasEnclosure), "HBA:P1,SE:50014380");
}

TEST(StorageEnclosureClass, BoxPortsAppendEvenWhenRepeated)
{
    Schema::StorageEnclosure enclosure(0, "S", "I", 0);
    enclosure.addBoxPort(BoxPort(1, 2));
    enclosure.addBoxPort(BoxPort(1, 2));
    enclosure.addBoxPort(BoxPort(0, 3));
    EXPECT_EQ(pairsOf(enclosure), (std::vector<std::pair<int, int> >{{1, 2}, {1, 2}, {0, 3}}));
}

TEST(StorageEnclosureClass, MergeTakesOverTheTwinsFields)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("3"));
    const DevicePtr existing = attach(controller, new Schema::StorageEnclosure(0, "S", "I", 1));
    auto& enclosure = dynamic_cast<Schema::StorageEnclosure&>(*existing);
    enclosure.addBoxPort(BoxPort(0, 0));
    enclosure.addBoxPort(BoxPort(0, 1));

    auto* twin = new Schema::StorageEnclosure(0, "S", "I", 7);
    twin->addBoxPort(BoxPort(2, 2));
    const DevicePtr processor = DevicePtr(new Schema::HostBusAdapter(nullptr));
    twin->m_enclosureProcessor = processor;
    EXPECT_EQ(attach(controller, twin).get(), existing.get());
    EXPECT_EQ(pairsOf(enclosure), (std::vector<std::pair<int, int> >{{2, 2}}));
    EXPECT_EQ(enclosure.getPassThroughTarget(), 7);
    EXPECT_EQ(enclosure.m_enclosureProcessor.get(), processor.get());

    // From itself: the list stays; from a twin without pairs: it empties.
    enclosure.updateFrom(existing);
    EXPECT_EQ(pairsOf(enclosure).size(), 1u);
    enclosure.updateFrom(DevicePtr(new Schema::StorageEnclosure(0, "S", "I", 7)));
    EXPECT_TRUE(pairsOf(enclosure).empty());
}

TEST(StorageEnclosureClass, CloneSharesTheProcessor)
{
    Schema::StorageEnclosure enclosure(0, "S", "I", 2);
    enclosure.addBoxPort(BoxPort(1, 1));
    enclosure.m_enclosureProcessor = DevicePtr(new Schema::HostBusAdapter(nullptr));
    const long before = enclosure.m_enclosureProcessor.useCount();
    DevicePtr copy = enclosure.clone();
    auto& cloned = dynamic_cast<Schema::StorageEnclosure&>(*copy);
    EXPECT_EQ(cloned.m_enclosureProcessor.get(), enclosure.m_enclosureProcessor.get());
    EXPECT_EQ(enclosure.m_enclosureProcessor.useCount(), before + 1);
    EXPECT_EQ(pairsOf(cloned), pairsOf(enclosure));
    EXPECT_EQ(cloned.getPassThroughTarget(), 2);
    copy = DevicePtr();
    EXPECT_EQ(enclosure.m_enclosureProcessor.useCount(), before);
}

}  // namespace

}  // namespace storage_enclosure_test
