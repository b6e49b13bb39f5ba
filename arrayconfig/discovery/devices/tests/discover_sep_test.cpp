// Enclosure-processor discovery: the attributes an IDENTIFY PHYSICAL DRIVE
// reply gives a SEP (replies built field by field, values worked out by
// hand), the filter, and the processors a stand-in controller's physical-LUN
// list yields.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/device.h"
#include "discovery/devices/discover_sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/controller_devices.h"
#include "schema/sep.h"
#include "testing/device_discovery_world.h"
#include "testing/stand_in_run.h"

namespace discover_sep_test {

namespace {

using DeviceDiscoveryWorld::Ptr;
using Attributes = std::map<std::string, std::string>;

// A reply with every published field filled; rows change one thing.
PHYSICAL_DRIVE_STATUS reply()
{
    PHYSICAL_DRIVE_STATUS status;
    // Zeroing comes first so that fields not filled below have a known value, whatever was on the
    // stack.
    std::memset(&status, 0, sizeof status);
    // One 24-byte field holds two texts: bytes 0-7 are published as the vendor id and bytes 8-23
    // as the product id, both with their padding blanks. The copy fills the width exactly and
    // leaves no terminating NUL.
    std::memcpy(status.sDriveModel, "VXW     BACKPLANE SEP   ", 24);
    std::memcpy(status.sDriveFirmwareRevision, "2.10", 4);
    std::memcpy(status.sPhysicalPort, "1I", 2);
    status.bPhysicalBox = 3;
    const std::uint8_t wwid[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::memcpy(status.bWWID, wwid, sizeof wwid);
    // Path 1 is active, and the map below has bit 1 set (0x03 is bits 0 and 1), so the path counts
    // as present. Its location is taken from the fields ending in 2, which gives port 2E and box
    // 4, while the plain port and box stay 1I and 3.
    status.bActivePathNumber = 1;
    status.bRedundantPathPresentMap = 0x03;
    std::memcpy(status.sMultiPathPort2, "2E", 2);
    status.bMultiPathBox2 = 4;
    return status;
}

// Runs the identity step on a fresh SEP and collects what it published. An attribute that is
// missing gets no entry, so comparing two maps checks absence as well as values. Attributes
// outside the name list go unnoticed: a newly published one has to be added here and to FULL.
Attributes published(const PHYSICAL_DRIVE_STATUS& status, bool multiPath)
{
    Schema::SEP sep(static_cast<unsigned short>(7));
    Operations::publishSEPIdentity(sep, status, multiPath);
    Attributes found;
    for (const char* name : {"ATTR_NAME_PORT", "ATTR_NAME_BOX", "ATTR_NAME_VENDOR_ID", "ATTR_NAME_PRODUCT_ID",
                             "ATTR_NAME_FIRMWARE_REVISION", "ATTR_NAME_WWID", "ATTR_NAME_ACTIVE_PATH_PORT",
                             "ATTR_NAME_ACTIVE_PATH_BOX"})
        if (sep.hasAttribute(name))
            found[name] = sep.getValueString(name).c_str();
    return found;
}

// The result for the unchanged reply on a multipath controller; the rows below state their
// expectation as a difference from it. A change to reply() therefore needs the matching change
// here.
const Attributes FULL = {{"ATTR_NAME_PORT", "1I"},
                         {"ATTR_NAME_BOX", "3"},
                         {"ATTR_NAME_VENDOR_ID", "VXW     "},
                         {"ATTR_NAME_PRODUCT_ID", "BACKPLANE SEP   "},
                         {"ATTR_NAME_FIRMWARE_REVISION", "2.10"},
                         {"ATTR_NAME_WWID", "0123456789ABCDEF"},
                         {"ATTR_NAME_ACTIVE_PATH_PORT", "2E"},
                         {"ATTR_NAME_ACTIVE_PATH_BOX", "4"}};

// The map is taken by value, so FULL itself is not altered. Erasing a name that is not in the map
// does nothing, which means a misspelt name shows up as a failing comparison, not as an error
// here.
Attributes without(Attributes attributes, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        attributes.erase(name);
    return attributes;
}

// Works on a copy like without(); the assignment replaces an existing entry or adds a new one.
Attributes with(Attributes attributes, const char* name, const char* value)
{
    attributes[name] = value;
    return attributes;
}

// One row: change edits the full reply in place before it is published, multiPath is handed on to
// the identity step, and expected is the complete set of attributes, not just the ones the row is
// about.
struct IdentityCase {
    const char* name;
    std::function<void(PHYSICAL_DRIVE_STATUS&)> change;
    bool multiPath;
    Attributes expected;
};

class SEPIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(SEPIdentity, PublishesWhatTheReplyHolds)
{
    PHYSICAL_DRIVE_STATUS status = reply();
    GetParam().change(status);
    EXPECT_EQ(published(status, GetParam().multiPath), GetParam().expected);
}

// The two active-path attributes come and go together. They are left out when the controller has
// no multipath support, when the path number is 8, and when the map lacks the active path's bit:
// 0x01 has bit 0 only, while path 1 needs bit 1.
const char* const PATH[] = {"ATTR_NAME_ACTIVE_PATH_PORT", "ATTR_NAME_ACTIVE_PATH_BOX"};

INSTANTIATE_TEST_SUITE_P(
    Rows, SEPIdentity,
    testing::Values(
        IdentityCase{"Full", [](PHYSICAL_DRIVE_STATUS&) {}, true, FULL},
        IdentityCase{"BlankPort", [](PHYSICAL_DRIVE_STATUS& s) { std::memcpy(s.sPhysicalPort, "  ", 2); }, true,
                     without(FULL, {"ATTR_NAME_PORT"})},
        IdentityCase{"EmptyPort", [](PHYSICAL_DRIVE_STATUS& s) { std::memset(s.sPhysicalPort, 0, 2); }, true,
                     without(FULL, {"ATTR_NAME_PORT"})},
        IdentityCase{"UnknownPort", [](PHYSICAL_DRIVE_STATUS& s) { std::memcpy(s.sPhysicalPort, "??", 2); }, true,
                     with(FULL, "ATTR_NAME_PORT", "ATTR_VALUE_PORT_UNKNOWN")},
        IdentityCase{"BoxZero", [](PHYSICAL_DRIVE_STATUS& s) { s.bPhysicalBox = 0; }, true,
                     without(FULL, {"ATTR_NAME_BOX"})},
        IdentityCase{"ControllerBox", [](PHYSICAL_DRIVE_STATUS& s) { s.bPhysicalBox = 255; }, true,
                     without(FULL, {"ATTR_NAME_BOX"})},
        IdentityCase{"VendorStartsWithNul", [](PHYSICAL_DRIVE_STATUS& s) { s.sDriveModel[0] = '\0'; }, true,
                     without(FULL, {"ATTR_NAME_VENDOR_ID"})},
        IdentityCase{"BlankProductKept",
                     [](PHYSICAL_DRIVE_STATUS& s) { std::memset(s.sDriveModel + 8, ' ', 16); }, true,
                     with(FULL, "ATTR_NAME_PRODUCT_ID", "                ")},
        IdentityCase{"ControlCharactersDropped",
                     [](PHYSICAL_DRIVE_STATUS& s) { s.sDriveFirmwareRevision[1] = '\n'; }, true,
                     with(FULL, "ATTR_NAME_FIRMWARE_REVISION", "210")},
        IdentityCase{"ZeroWorldWideNameIsPublished", [](PHYSICAL_DRIVE_STATUS& s) { std::memset(s.bWWID, 0, 8); },
                     true, with(FULL, "ATTR_NAME_WWID", "0000000000000000")},
        IdentityCase{"NoMultiPathController", [](PHYSICAL_DRIVE_STATUS&) {}, false,
                     without(FULL, {PATH[0], PATH[1]})},
        IdentityCase{"PathNumberAboveSeven", [](PHYSICAL_DRIVE_STATUS& s) { s.bActivePathNumber = 8; }, true,
                     without(FULL, {PATH[0], PATH[1]})},
        IdentityCase{"PathNotPresent", [](PHYSICAL_DRIVE_STATUS& s) { s.bRedundantPathPresentMap = 0x01; }, true,
                     without(FULL, {PATH[0], PATH[1]})}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

TEST(DiscoverSEPFilter, EnclosuresNeedABoxIndexUnlessBelowAnAdapter)
{
    Operations::DiscoverSEP operation;
    const Ptr root = (new Schema::ModRoot())->getSharedThis();
    const Ptr adapter(new Schema::HostBusAdapter(nullptr));
    root->publishDevice(adapter);
    const Ptr belowAdapter(new Schema::StorageEnclosure(1, "S1", "5000000000000D01", 0));
    adapter->publishDevice(belowAdapter);
    // This enclosure has no box index set by the test; being below a host bus adapter is enough
    // for the filter.
    EXPECT_TRUE(operation.pFilterImpl()->apply(belowAdapter).isAvailable());

    // The same kind of enclosure directly below the root is refused until it has a box index. The
    // filter is asked again on the same object, so it must look at the attributes as they are at
    // that moment.
    const Ptr loose(new Schema::StorageEnclosure(2, "S2", "E2", 0));
    root->publishDevice(loose);
    EXPECT_FALSE(operation.pFilterImpl()->apply(loose).isAvailable());
    loose->publishPrivateAttribute(Core::PrivateAttributePair(
        Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX_INDEX, Common::Any(static_cast<std::uint8_t>(2))));
    EXPECT_TRUE(operation.pFilterImpl()->apply(loose).isAvailable());
    EXPECT_EQ(std::string(operation.getName().c_str()), "OPERATION_DISCOVER_SEPS");
    EXPECT_EQ(operation.getKind(), 2);
}

TEST(DiscoverSEPAdapter, TheProcessorEnclosureDiscoveryMadeIsPublished)
{
    Operations::DiscoverSEP operation;
    const Ptr root = (new Schema::ModRoot())->getSharedThis();
    const Ptr adapter(new Schema::HostBusAdapter(nullptr));
    adapter->publishAttribute(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue("ATTR_VALUE_TYPE_HBA")));
    root->publishDevice(adapter);
    // The raw pointer is kept because visit() takes a StorageEnclosure and the processor member is
    // set on it later. The shared pointer box owns the object, so the raw one must not be deleted
    // or used after box is gone.
    auto* enclosure = new Schema::StorageEnclosure(1, "S1", "5000000000000D01", 0);
    const Ptr box(enclosure);
    adapter->publishDevice(box);
    // Without a processor stored on the enclosure the visit has nothing to publish; that counts as
    // success, not as a failure.
    EXPECT_TRUE(operation.visit(*enclosure).isSuccess());
    EXPECT_TRUE(DeviceDiscoveryWorld::childrenOfType(box, "ATTR_VALUE_TYPE_SEP").empty());

    ConcretePassThruDevice::Target target;
    target.address = 0x0D01;
    enclosure->m_enclosureProcessor = Ptr(new Schema::SEP(target));
    // The second visit meets a processor that is already a child. It must succeed too, and the
    // count of one below shows that it was not published twice.
    EXPECT_TRUE(operation.visit(*enclosure).isSuccess());
    EXPECT_TRUE(operation.visit(*enclosure).isSuccess());
    EXPECT_EQ(DeviceDiscoveryWorld::childrenOfType(box, "ATTR_VALUE_TYPE_SEP").size(), 1u);
}

// devices_seps.json: processors 22 (a vault processor, box 255), 23 (box 3)
// and 25 (a box processor, box 255), an expander 20 and a processor entry
// with LUN byte 3 set, whose number the controller does not know (probing it
// would fail the visit). With `secondListFails` the physical-LUN list of the
// second pass fails (each pass reads the list twice: its header, then the
// whole list).
struct Expected {
    const char* name;
    const char* value;  // null: not published
};

// Checks one processor against a table. A row with a null value demands that the attribute is
// absent; other rows demand that it is present and has exactly this text, blanks included.
// Presence is tested on its own, so a missing attribute is never taken for an empty text.
void expectAttributes(StandInTest::ChildChecks& checks, const Ptr& sep, const std::vector<Expected>& rows)
{
    for (const Expected& row : rows) {
        const bool present = sep->hasAttribute(row.name);
        if (row.value == nullptr)
            checks.expect(!present, std::string(row.name) + " not published");
        else
            checks.expect(present && DeviceDiscoveryWorld::text(sep, row.name) == row.value,
                          std::string(row.name) + " " + DeviceDiscoveryWorld::text(sep, row.name));
    }
}

// Both flags only say what to expect. The failures themselves come from the fault list that the
// calling test passes to environment(), so flag and fault list have to be changed together.
[[noreturn]] void discoverControllerSEPs(bool secondListFails, bool versionBufferFails = false)
{
    using namespace DeviceDiscoveryWorld;
    StandInTest::ChildChecks checks;
    DeviceOperationRegistry<Schema::ArrayController>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverSEP()));
    World world;
    world.identify();
    // The first pass must succeed in all three scenarios: the list fault strikes later, and a
    // failed version read must not fail the visit.
    for (const Core::OperationReturn& result : world.pass())
        checks.expect(result.isSuccess(), "every visit succeeds");
    const std::vector<Ptr> seps = childrenOfType(world.controller, "ATTR_VALUE_TYPE_SEP");
    checks.expect(seps.size() == 2, "two processors of the controller's box, got " + std::to_string(seps.size()));
    // The order matters here: processor 22 is expected first and 25 second, while 23, which sits
    // in another box, must not appear. With versionBufferFails just the two version rows of 22
    // turn to null; 25 takes its versions from diagnostic pages, so its rows stay the same.
    if (seps.size() == 2) {
        // The vault processor answers the vendor version buffer: versions
        // by component type, numbered within their type.
        expectAttributes(checks, seps[0],
                         {{"ATTR_NAME_DEVICE_NUMBER", "22"},
                          {"ATTR_NAME_PORT", "1I"},
                          {"ATTR_NAME_BOX", "2"},
                          {"ATTR_NAME_VENDOR_ID", "VXW     "},
                          {"ATTR_NAME_PRODUCT_ID", "VXW SEP 2040    "},
                          {"ATTR_NAME_FIRMWARE_REVISION", "2.10"},
                          {"ATTR_NAME_WWID", "0000000000000000"},
                          {"ATTR_NAME_SEP_VERSION", versionBufferFails ? nullptr : "(1) 2.10"},
                          {"ATTR_NAME_POWER_SUPPLY_VERSION", versionBufferFails ? nullptr : "(1) 1.05, (2) 1.07"},
                          {"ATTR_NAME_BPM_VERSION", nullptr},
                          {"ATTR_NAME_ENCLOSURE_VERSION", nullptr}});
        // The box processor answers the diagnostic pages: its revision from
        // the configuration page, element versions from the descriptors; the
        // port B link module takes port A's version when it has none.
        expectAttributes(checks, seps[1],
                         {{"ATTR_NAME_DEVICE_NUMBER", "25"},
                          {"ATTR_NAME_PRODUCT_ID", "VXW BOX 25 SFF2 "},
                          {"ATTR_NAME_SEP_VERSION", "(1) 0230"},
                          {"ATTR_NAME_POWER_SUPPLY_VERSION", "(1) 0110, (2) 0111"},
                          {"ATTR_NAME_PORT_A_ENCLOSURE_LINK_MODULE_VERSION", "(1) 0300"},
                          {"ATTR_NAME_PORT_B_ENCLOSURE_LINK_MODULE_VERSION", "(1) 0300"},
                          {"ATTR_NAME_DRIVE_BAY_VERSION", nullptr},
                          {"ATTR_NAME_BPM_VERSION", nullptr}});
    }
    // One failed result in the pass is enough to set the flag. Comparing it with secondListFails
    // works both ways: an expected failure that stays away is an error, and so is an unexpected
    // one.
    bool failed = false;
    for (const Core::OperationReturn& result : world.pass())
        failed = failed || !result.isSuccess();
    checks.expect(failed == secondListFails, "the second pass reports the failed list");
    const std::vector<Ptr> again = childrenOfType(world.controller, "ATTR_VALUE_TYPE_SEP");
    // A failed list must not be read as an empty one, which would remove both processors. The
    // pointers must match as well as the count, so removing and rebuilding them would also be
    // noticed.
    checks.expect(again.size() == 2 && seps.size() == 2 && again[0].get() == seps[0].get() &&
                      again[1].get() == seps[1].get(),
                  "the same processors again");
    checks.finish();
}

class ControllerSEPDiscovery : public StandInRun {};

TEST_F(ControllerSEPDiscovery, ProcessorsOfTheControllersBox)
{
    environment("devices_seps.json");
    EXPECT_CHILD_PASSES(discoverControllerSEPs(false));
}

TEST_F(ControllerSEPDiscovery, AFailedListKeepsTheKnownProcessors)
{
    // Each pass reads the list twice, so reads 1 and 2 belong to the first pass and read 3 is the
    // header read of the second. If discovery changes how often it reads the list, nth has to move
    // with it.
    environment("devices_seps.json",
                R"([{"code": "0x8002", "opcode": "0xC3", "nth": 3, "sense_key": 6, "asc": "0x29", "ascq": 0}])");
    EXPECT_CHILD_PASSES(discoverControllerSEPs(true));
}

// A version read that fails leaves out the versions only: the processor is
// published and the visit succeeds.
TEST_F(ControllerSEPDiscovery, AFailedVersionReadKeepsTheProcessor)
{
    environment("devices_seps.json",
                R"([{"code": "0x8005", "opcode": "0x3C", "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    // The list works in both passes, hence false; true removes the version texts of processor 22
    // from the expectation.
    EXPECT_CHILD_PASSES(discoverControllerSEPs(false, true));
}

}  // namespace

}  // namespace discover_sep_test
