// The walk of a host bus adapter's SAS topology: which enclosure-services
// devices are probed, at which depth and in which order, for record sets
// whose tree is drawn by hand in each row; then the enclosures an adapter of
// the driver-library stand-in gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/devices/discover_hba_enclosure.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/controller_devices.h"
#include "schema/storage_enclosure.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_hba_enclosure_test {

namespace {

using Operations::HbaTopologyRecord;

constexpr std::uint8_t END_DEVICE = 0x10;
constexpr std::uint8_t EXPANDER = 0x20;
constexpr std::uint8_t SES = 0x0D;
const std::string NONE = "0000000000000000";
const std::string X = "5000000000000A01";
const std::string Y = "5000000000000B01";
const std::string Z = "5000000000000C01";

// Handles are small numbers so that rows can name them.
void* handle(std::uintptr_t number)
{
    return reinterpret_cast<void*>(number);
}

HbaTopologyRecord record(std::uintptr_t number, std::uint8_t type, std::uint8_t phy, std::uint8_t port,
                         const std::string& address, const std::string& attached)
{
    HbaTopologyRecord made;
    made.handle = handle(number);
    made.deviceType = type;
    made.phyIdentifier = phy;
    made.portIdentifier = port;
    made.sasAddress = address;
    made.attachedAddress = attached;
    return made;
}

struct WalkCase {
    const char* name;
    std::vector<HbaTopologyRecord> records;
    // (handle number, depth) in probe order.
    std::vector<std::pair<std::uintptr_t, unsigned>> probed;
};

class HbaTopologyWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(HbaTopologyWalk, ProbesEnclosureServicesDevicesBelowRootExpanders)
{
    std::vector<std::pair<std::uintptr_t, unsigned>> probed;
    for (const auto& found : Operations::enclosureServicesDevices(GetParam().records))
        probed.emplace_back(reinterpret_cast<std::uintptr_t>(found.handle), found.depth);
    EXPECT_EQ(probed, GetParam().probed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HbaTopologyWalk,
    testing::Values(
        WalkCase{"OneExpanderOneProcessor",
                 {record(1, EXPANDER, 1, 0, X, NONE), record(2, SES, 7, 1, "5000000000000D01", X)},
                 {{2, 1}}},
        WalkCase{"CascadedExpanderIsOneLevelDeeper",
                 {record(1, EXPANDER, 1, 0, X, NONE), record(2, EXPANDER, 4, 1, Y, X),
                  record(3, SES, 0, 4, "5000000000000D02", Y), record(4, SES, 0, 1, "5000000000000D01", X)},
                 {{4, 1}, {3, 2}}},
        WalkCase{"ExpandersUnderOneKeyInRecordOrder",
                 {record(1, EXPANDER, 1, 0, Y, NONE), record(2, EXPANDER, 1, 0, X, NONE),
                  record(3, SES, 0, 1, "5000000000000D01", X), record(4, SES, 0, 1, "5000000000000D02", Y)},
                 {{4, 1}, {3, 1}}},
        WalkCase{"EndDevicesAndStrayProcessorsAreNotProbed",
                 {record(1, EXPANDER, 1, 0, X, NONE), record(2, END_DEVICE, 0, 1, "5000000000000E01", X),
                  record(3, SES, 0, 2, "5000000000000D01", X),   // port is not the expander's phy
                  record(4, SES, 0, 1, "5000000000000D02", Z),   // no such expander
                  record(5, SES, 0, 0, "5000000000000D03", NONE)}, // attached to nothing
                 {}},
        WalkCase{"RootKeysInAscendingOrder",
                 {record(1, EXPANDER, 1, 5, X, NONE), record(2, EXPANDER, 1, 1, Y, NONE),
                  record(3, SES, 0, 1, "5000000000000D01", X), record(4, SES, 0, 1, "5000000000000D02", Y)},
                 {{4, 1}, {3, 1}}},
        WalkCase{"NoExpanderNoEnclosure", {record(1, SES, 0, 1, "5000000000000D01", X)}, {}},
        // An expander reporting a zero address is keyed like a root, so the
        // root list is also its own child list: every expander is walked
        // once, the first time it is reached (here one level down).
        WalkCase{"SelfListedExpanderIsWalkedOnce",
                 {record(1, EXPANDER, 0, 0, NONE, NONE), record(2, SES, 0, 0, "5000000000000D01", NONE),
                  record(3, EXPANDER, 2, 0, X, NONE), record(4, SES, 0, 2, "5000000000000D02", X)},
                 {{4, 2}}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// devices_hba_enclosures.json: below root expander 5000000000000A01 an end
// device, a processor that answers at its address (phy 7) and one that
// does not (phy 8).
[[noreturn]] void discoverAdapterEnclosures()
{
    using namespace DeviceDiscoveryWorld;
    StandInTest::ChildChecks checks;
    void* adapterHandle = StandInHandles::controller(0x4003);
    checks.expect(adapterHandle != nullptr, "the adapter is listed");
    const Ptr root = (new Schema::ModRoot())->getSharedThis();
    const Ptr adapter(new Schema::HostBusAdapter(adapterHandle));
    root->publishDevice(adapter);
    const char* enclosureType = Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE;

    Operations::discoverHostBusAdapterEnclosures(*adapter, adapterHandle);
    const std::vector<Ptr> enclosures = childrenOfType(adapter, enclosureType);
    checks.expect(enclosures.size() == 1, "one enclosure, got " + std::to_string(enclosures.size()));
    if (enclosures.size() == 1) {
        const Ptr& box = enclosures[0];
        auto* enclosure = dynamic_cast<Schema::StorageEnclosure*>(box.get());
        checks.expect(enclosure != nullptr && enclosure->getIdentity() == "5000000000000D01", "keyed by its address");
        checks.expect(text(box, "ATTR_NAME_BOX") == "1", "box " + text(box, "ATTR_NAME_BOX"));
        checks.expect(text(box, "ATTR_NAME_SERIAL_NUMBER") == "SEPJ12X01", "serial " + text(box, "ATTR_NAME_SERIAL_NUMBER"));
        checks.expect(text(box, "ATTR_NAME_FIRMWARE_REVISION") == "0210", "firmware");
        checks.expect(text(box, "ATTR_NAME_PRODUCT_ID") == "JBOD 12 SEP     ", "product " + text(box, "ATTR_NAME_PRODUCT_ID"));
        const Ptr processor = enclosure != nullptr ? enclosure->m_enclosureProcessor : Ptr();
        checks.expect(processor.get() != nullptr, "the processor is held by its enclosure");
        if (processor.get() != nullptr) {
            checks.expect(text(processor, "ATTR_NAME_PORT") == "7", "port " + text(processor, "ATTR_NAME_PORT"));
            checks.expect(text(processor, "ATTR_NAME_BOX") == "1", "processor box");
            checks.expect(text(processor, "ATTR_NAME_WWID") == "5000000000000D01", "processor address");
            checks.expect(text(processor, "ATTR_NAME_FIRMWARE_REVISION") == "0210", "processor firmware");
        }
    }
    Operations::discoverHostBusAdapterEnclosures(*adapter, adapterHandle);
    const std::vector<Ptr> again = childrenOfType(adapter, enclosureType);
    checks.expect(again.size() == 1 && enclosures.size() == 1 && again[0].get() == enclosures[0].get(),
                  "the same enclosure again");
    checks.finish();
}

class AdapterEnclosureDiscovery : public StandInRun {};

TEST_F(AdapterEnclosureDiscovery, ProcessorsThatAnswerBecomeEnclosures)
{
    environment("devices_hba_enclosures.json");
    EXPECT_CHILD_PASSES(discoverAdapterEnclosures());
}

}  // namespace

}  // namespace discover_hba_enclosure_test
