// Host-side adapters against the stand-in: fibre adapters, a listed host bus
// adapter and array controllers in their host-port role, with the identities
// and statuses the fixture calls for; and the SAS-address table read from a
// reply of any length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/stand_in_run.h"
#include "discovery/host_bus_adapter_discovery.h"
#include "discovery_stand_in.h"

namespace host_bus_adapter_discovery_test {

namespace {

using Ptr = Common::shared_ptr<Core::Device>;
using DiscoveryStandIn::text;
using StandInTest::ChildChecks;

std::vector<std::string> texts(const Common::list<Core::AttributeValue>& values)
{
    std::vector<std::string> out;
    for (const Core::AttributeValue& value : values)
        out.push_back(value.getValue().toString().c_str());
    return out;
}

TEST(HostBusAdapterSasAddresses, CountsAreCappedAndTheReplyBoundsTheEntries)
{
    std::vector<unsigned char> reply(1600, 0);
    const unsigned char first[8] = {0x50, 0x01, 0x43, 0x80, 0x0A, 0x1B, 0x2C, 0x00};
    for (std::size_t i = 0; i < 8; ++i) {
        std::memcpy(&reply[708 + 32 * i], first, 8);
        reply[708 + 32 * i + 7] = static_cast<unsigned char>(i);
    }
    reply[492] = 12; // more ports than the table holds
    reply[493] = 1;  // one external port, address zero
    const std::vector<std::string> all =
        texts(Operations::DiscoverHostBusAdapter::sasAddresses(reply.data(), reply.size()));
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), "500143800A1B2C00");
    EXPECT_EQ(all.back(), "500143800A1B2C07");
    // A short reply: only entries that lie wholly within it.
    EXPECT_EQ(texts(Operations::DiscoverHostBusAdapter::sasAddresses(reply.data(), 708 + 32 + 8)).size(), 2u);
    EXPECT_TRUE(Operations::DiscoverHostBusAdapter::sasAddresses(reply.data(), 400).empty());
}

Ptr adapterWith(const Ptr& root, const char* name, const std::string& value)
{
    for (const Ptr& child : DiscoveryStandIn::childrenOf(root))
        if (text(child, "ATTR_NAME_TYPE") == "ATTR_VALUE_TYPE_HBA" && text(child, name) == value)
            return child;
    return Ptr();
}

void expectText(ChildChecks& checks, const Ptr& device, const char* name, const std::string& expected)
{
    const std::string actual = device.isNull() ? std::string("<no device>") : text(device, name);
    checks.expect(actual == expected, std::string(name) + " is '" + actual + "', expected '" + expected + "'");
}

[[noreturn]] void adapters()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results, true);
    checks.expect(DiscoveryStandIn::allSucceeded(results), "the run succeeds");

    const Ptr fibre = adapterWith(root, "ATTR_NAME_WWN_PORT", "50060B0000C26218");
    expectText(checks, fibre, "ATTR_NAME_WWN_NODE", "50060B0000C2621A");
    expectText(checks, fibre, "ATTR_NAME_SLOT", "2");
    expectText(checks, fibre, "ATTR_NAME_SUBSYSTEM_ID_HEX", "15900201");
    expectText(checks, fibre, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");

    const Ptr listed = adapterWith(root, "ATTR_NAME_SUBSYSTEM_ID_HEX", "15900042");
    expectText(checks, listed, "ATTR_NAME_SLOT", "255");
    expectText(checks, listed, "ATTR_NAME_IO_CHASSIS", "5");
    expectText(checks, listed, "ATTR_NAME_PCI_DOMAIN", "");
    expectText(checks, listed, "ATTR_NAME_PCI_BUS", "0");
    expectText(checks, listed, "ATTR_NAME_PCI_FUNCTION", "1");
    expectText(checks, listed, "ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_PCI");

    // Known by its first SAS address.
    const Ptr sas = adapterWith(root, "ATTR_NAME_UNIQUE_ID", "HBA:500143800A1B2C00");
    checks.expect(!sas.isNull() && sas->hasAttribute("ATTR_NAME_SAS_ADDRESS"), "the SAS-address list");
    expectText(checks, sas, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    expectText(checks, sas, "ATTR_NAME_SLOT", "3b");

    const Ptr byAccessId = adapterWith(root, "ATTR_NAME_ACCESS_ID", "ACC-0001");
    expectText(checks, byAccessId, "ATTR_NAME_SLOT", "ATTR_VALUE_SLOT_UNKNOWN");
    expectText(checks, byAccessId, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");

    std::vector<Core::Device*> before;
    for (const Ptr& child : DiscoveryStandIn::childrenOf(root))
        before.push_back(child.get());
    Core::Device::ReenumeratePredicate everything;
    root->reenumerate(everything);
    std::vector<Core::Device*> after;
    for (const Ptr& child : DiscoveryStandIn::childrenOf(root))
        after.push_back(child.get());
    checks.expect(before == after, "a second run keeps the same adapters and controllers");
    checks.finish();
}

class HostBusAdapterDiscovery : public StandInRun {};

TEST_F(HostBusAdapterDiscovery, AdaptersAreIdentifiedAndKept)
{
    environment("discovery_adapters.json");
    EXPECT_CHILD_PASSES(adapters());
}

[[noreturn]] void missingSasAddresses()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results, true);
    bool warned = false;
    for (const Ptr& child : DiscoveryStandIn::childrenOf(root))
        warned = warned || text(child, "ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_WARNING_NO_SAS_ADDRESS";
    checks.expect(warned, "the controller whose port table does not read warns");
    checks.finish();
}

TEST_F(HostBusAdapterDiscovery, UnreadablePortTableWarns)
{
    environment(
        "discovery_adapters.json",
        R"([{"code": "0x8001", "opcode": "0x66", "target": "sas0", "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(missingSasAddresses());
}

} // namespace

}  // namespace host_bus_adapter_discovery_test
