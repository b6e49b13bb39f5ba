/*
 * Checks how controller-like devices build their unique id, decide that two objects are the same
 * device, and merge when one is found twice. Some devices are tested alone; others are attached to
 * a tree, where the id of a child starts with its controller's id. Attaching a twin must return
 * the pointer of the device already there, which is how the tests recognise a merge. The classes
 * differ in what the merge does to attributes the twin lacks: the adapter keeps them, while the
 * controller classes tested for it drop them.
 */
#include "schema/controller_devices.h"

#include <gtest/gtest.h>

#include "testing/device_tree_builders.h"

namespace controller_devices_test {

namespace {

using namespace TreeBuilders;

// Joins a handle and an address, so that a test can vary one of them and hold the other to see
// which counts for identity.
ConcretePassThruDevice::Target target(void* handle, std::uint64_t address)
{
    ConcretePassThruDevice::Target where;
    where.controllerHandle = handle;
    where.address = address;
    return where;
}

// Only the addresses of these two variables are used, as two distinct controller handles; their
// equal values play no part.
int g_handle = 0;
int g_otherHandle = 0;

TEST(HostBusAdapterClass, UniqueIdKeys)
{
    using Attributes = std::vector<std::pair<const char*, const char*> >;
    // The rows fix the order of the keys: port name, then slot with access id, then PCI location.
    // Slot and access id count only as a pair. In the PCI form each part before the function
    // brings its own underscore, so bus 5 alone gives "5_" and bus 5 with function 0 gives "5_0".
    // A part whose value is "0" still counts as present.
    const struct {
        const char* name;
        Attributes attributes;
        const char* id;
    } rows[] = {
        {"port name wins", {{"ATTR_NAME_WWN_PORT", "50060B00"}, {"ATTR_NAME_SLOT", "3"}, {"ATTR_NAME_ACCESS_ID", "7"}},
         "HBA:50060B00"},
        {"slot and access id", {{"ATTR_NAME_SLOT", "3"}, {"ATTR_NAME_ACCESS_ID", "7"}, {"ATTR_NAME_PCI_BUS", "5"}},
         "HBA:3_7"},
        {"access id without slot falls through", {{"ATTR_NAME_ACCESS_ID", "7"}, {"ATTR_NAME_PCI_BUS", "5"}}, "HBA:5_"},
        {"pci bus and function", {{"ATTR_NAME_PCI_BUS", "5"}, {"ATTR_NAME_PCI_FUNCTION", "0"}}, "HBA:5_0"},
        {"pci domain alone", {{"ATTR_NAME_PCI_DOMAIN", "0"}}, "HBA:0_"},
        {"full pci location",
         {{"ATTR_NAME_PCI_DOMAIN", "0"}, {"ATTR_NAME_PCI_BUS", "4"}, {"ATTR_NAME_PCI_DEVICE", "2"},
          {"ATTR_NAME_PCI_FUNCTION", "1"}},
         "HBA:0_4_2_1"},
        {"nothing", {}, "HBA:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh adapter, since attributes left from an earlier row could supply a
        // key of higher rank.
        Schema::HostBusAdapter adapter(nullptr);
        for (const auto& [name, value] : row.attributes)
            adapter.publishAttribute(Core::AttributePair(name, value));
        EXPECT_EQ(adapter.getUniqueId(), row.id);
        // The type is published even in the row that sets no attributes.
        EXPECT_EQ(text(adapter, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_HBA");
    }
}

TEST(HostBusAdapterClass, SASAddressListGivesItsFirstAddress)
{
    Schema::HostBusAdapter adapter(nullptr);
    Common::list<Core::AttributeValue> addresses;
    addresses.push_back(Core::AttributeValue("500143800A"));
    addresses.push_back(Core::AttributeValue("500143800B"));
    adapter.publishAttribute(Core::AttributePair("ATTR_NAME_SAS_ADDRESS", Core::AttributeValue(addresses)));
    // The bus is a competing key: the id must still come from the first SAS address and not read
    // "HBA:5_".
    adapter.publishAttribute(Core::AttributePair("ATTR_NAME_PCI_BUS", "5"));
    EXPECT_EQ(adapter.getUniqueId(), "HBA:500143800A");

    // An empty address list still outranks the PCI location because the attribute is present: the
    // id ends after the prefix although a bus is published.
    Schema::HostBusAdapter empty(nullptr);
    empty.publishAttribute(
        Core::AttributePair("ATTR_NAME_SAS_ADDRESS", Core::AttributeValue(Common::list<Core::AttributeValue>())));
    empty.publishAttribute(Core::AttributePair("ATTR_NAME_PCI_BUS", "5"));
    EXPECT_EQ(empty.getUniqueId(), "HBA:");
}

TEST(HostBusAdapterClass, MergeKeepsAttributesTheTwinLacks)
{
    Tree tree;
    auto* adapter = new Schema::HostBusAdapter(nullptr);
    adapter->publishAttribute(Core::AttributePair("ATTR_NAME_SLOT", "3"));
    adapter->publishAttribute(Core::AttributePair("ATTR_NAME_ACCESS_ID", "7"));
    // Published on the first adapter alone, so its survival below shows that the merge adds to the
    // attributes and does not replace the whole set.
    adapter->publishAttribute(Core::AttributePair("ATTR_NAME_CELL", "2"));
    const DevicePtr existing = attach(tree.root(), adapter);
    EXPECT_EQ(idOf(existing), "HBA:3_7");

    auto* twin = new Schema::HostBusAdapter(nullptr);
    twin->publishAttribute(Core::AttributePair("ATTR_NAME_SLOT", "3"));
    twin->publishAttribute(Core::AttributePair("ATTR_NAME_ACCESS_ID", "7"));
    // Slot 3 and access id 7 agree, so the twin is absorbed and the first object stays the one in
    // the tree.
    EXPECT_EQ(attach(tree.root(), twin).get(), existing.get());
    EXPECT_EQ(text(*existing, "ATTR_NAME_CELL"), "2");
    EXPECT_EQ(childCount(tree.root()), 1u);
}

TEST(ExternalArrayControllerClass, NumberIdAndIdentity)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("0"));
    // The device number comes from the address: 0x12 is 18, written in decimal both in the
    // attribute and in the id.
    const DevicePtr external = attach(controller, new Schema::ExternalArrayController(target(&g_handle, 0x12)));
    EXPECT_EQ(text(*external, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER");
    EXPECT_EQ(text(*external, "ATTR_NAME_DEVICE_NUMBER"), "18");
    EXPECT_EQ(idOf(external), "AC:0,EAC:18");

    // The same address through another handle is still the same device, so the handle takes no
    // part in the comparison.
    const Schema::ExternalArrayController otherHandle(target(&g_otherHandle, 0x12));
    // This address differs in its highest byte only. The device number is still 18, yet the
    // devices are not the same, so identity must not be reduced to comparing numbers.
    const Schema::ExternalArrayController byte7(target(&g_handle, 0x0100000000000012ull));
    EXPECT_TRUE(external->isSameDevice(&otherHandle));
    EXPECT_EQ(byte7.getDeviceNumber(), 18);
    EXPECT_FALSE(external->isSameDevice(&byte7));
    // Comparing with null must answer false.
    EXPECT_FALSE(external->isSameDevice(nullptr));
}

TEST(FailedArrayControllerClass, IdentifierKeysTheDevice)
{
    Tree tree;
    const DevicePtr failed = attach(tree.root(), new Schema::FailedArrayController("140737"));
    EXPECT_EQ(idOf(failed), "FAC:140737");
    EXPECT_EQ(text(*failed, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER");
    const Schema::FailedArrayController same("140737");
    const Schema::FailedArrayController other("140738");
    // It carries the same identifier text as the failed controller, so only the class tells the
    // two apart.
    const Schema::NonBrivaneController otherClass(nullptr, "140737");
    EXPECT_TRUE(failed->isSameDevice(&same));
    EXPECT_FALSE(failed->isSameDevice(&other));
    EXPECT_FALSE(failed->isSameDevice(&otherClass));
    // The copy has to carry the identifier along, as its id is built from it.
    const DevicePtr copy = failed->clone();
    EXPECT_EQ(copy->getUniqueId(), "FAC:140737");
}

TEST(NonBrivaneControllerClass, MergeReplacesAttributesAndKeepsTheIdentifier)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), new Schema::NonBrivaneController(&g_handle, "0A1B2C"));
    // The twin below lacks this description, so the merge has to remove it: attributes are
    // replaced as a set here, unlike in the adapter.
    controller->publishAttribute(Core::AttributePair("ATTR_NAME_CONTROLLER_DESCRIPTION", "old"));
    EXPECT_EQ(idOf(controller), "NONBVC:0A1B2C");

    auto* twin = new Schema::NonBrivaneController(&g_otherHandle, "0A1B2C");
    EXPECT_EQ(attach(tree.root(), twin).get(), controller.get());
    EXPECT_FALSE(controller->hasAttribute("ATTR_NAME_CONTROLLER_DESCRIPTION"));
    EXPECT_EQ(text(*controller, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER");
    EXPECT_EQ(idOf(controller), "NONBVC:0A1B2C");
    auto& typed = dynamic_cast<Schema::NonBrivaneController&>(*controller);
    // The merge leaves the handle alone: both bases still hold the first controller's handle, not
    // the twin's. The calls name their base because each base has a handle() of its own.
    EXPECT_EQ(typed.ConcreteSCSIDevice::handle(), &g_handle);
    EXPECT_EQ(typed.ConcreteVQDevice::handle(), &g_handle);
}

TEST(PairedControllerClass, OneDevicePerController)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("6"));
    const DevicePtr partner = attach(controller, new Schema::PairedController());
    partner->publishAttribute(Core::AttributePair("ATTR_NAME_PAIRING_STATUS", "X"));
    // The constructor takes no key, so the number in the id is fixed at 0.
    EXPECT_EQ(idOf(partner), "AC:6,PC:0");
    // With nothing to tell them apart, a second paired controller below the same controller merges
    // into the first, and the pairing status that the newcomer lacks disappears.
    EXPECT_EQ(attach(controller, new Schema::PairedController()).get(), partner.get());
    EXPECT_FALSE(partner->hasAttribute("ATTR_NAME_PAIRING_STATUS"));
    EXPECT_EQ(text(*partner, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_PAIRED_CONTROLLER");
    const Schema::FailedArrayController other("1");
    EXPECT_FALSE(partner->isSameDevice(&other));
}

}  // namespace

}  // namespace controller_devices_test
