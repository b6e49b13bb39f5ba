// Failed controllers and controllers of other kinds, from their driver
// records alone; and the listing of such objects, which must end even when
// the library never says that it has.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/stand_in_run.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/bounded_enumeration.h"
#include "discovery/failed_controller_discovery.h"
#include "discovery/other_controller_discovery.h"
#include "testing/schema_tree.h"

namespace other_controllers_test {

namespace {

using namespace SchemaTree;
using StandInTest::ChildChecks;

std::vector<Ptr> children(const Ptr& device)
{
    std::vector<Ptr> found;
    for (auto child = device->childrenBegin(); child != device->childrenEnd(); ++child)
        found.push_back(*child);
    return found;
}

std::string text(const Ptr& device, const char* name)
{
    return device->getValueString(name).c_str();
}

_VEXMAR_HOST_DEVICE_INFO failedRecord(std::uint32_t form, std::uint16_t slot, std::uint32_t board, std::uint16_t lockup)
{
    _VEXMAR_HOST_DEVICE_INFO record{};
    record.busType = 2;
    record.locationForm = form;
    record.slot = slot;
    record.pciSubsystemId = board;
    record.pciDomain = 0xFFFF;
    record.pciBus = 4;
    record.pciDevice = 0xFF;
    record.pciFunction = 0;
    record.bladeSlot = 255;
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + 618, &lockup, sizeof lockup);
    return record;
}

TEST(FailedControllers, RecordsBecomeNamedControllersWithTheirLockupCodes)
{
    const Ptr top = root();
    void* const first = reinterpret_cast<void*>(0x51);
    Operations::DiscoverFailedArrayController::discoverFailedController(*top, failedRecord(1, 3, 0x15900101, 0x1234),
                                                                        first);
    // A model outside the table, slot suffix board without a known slot, no lockup.
    Operations::DiscoverFailedArrayController::discoverFailedController(*top, failedRecord(1, 255, 0x1590010A, 0),
                                                                        reinterpret_cast<void*>(0x52));
    Operations::DiscoverFailedArrayController::discoverFailedController(*top, failedRecord(7, 1, 0x12345678, 0),
                                                                        reinterpret_cast<void*>(0x53));
    // The same handle again is the same controller.
    Operations::DiscoverFailedArrayController::discoverFailedController(*top, failedRecord(1, 3, 0x15900101, 0x1234),
                                                                        first);

    const std::vector<Ptr> found = children(top);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(id(found[0]), "FAC:81");
    EXPECT_EQ(text(found[0], "ATTR_NAME_SLOT"), "3");
    EXPECT_EQ(text(found[0], "ATTR_NAME_PCI_DOMAIN"), "");
    EXPECT_EQ(text(found[0], "ATTR_NAME_PCI_BUS"), "4");
    EXPECT_EQ(text(found[0], "ATTR_NAME_PCI_DEVICE"), "");
    EXPECT_EQ(text(found[0], "ATTR_NAME_CONTROLLER_NAME"), "ATTR_VALUE_CONTROLLER_NAME_ORVANTE");
    EXPECT_EQ(text(found[0], "ATTR_NAME_FAILED_ARRAY_CONTROLLER_LOCKUP_CODE"), "4660");
    EXPECT_EQ(text(found[0], "ATTR_NAME_LOCATION"), "") << "a failed controller has no location";
    EXPECT_EQ(text(found[1], "ATTR_NAME_SLOT"), "ATTR_VALUE_SLOT_UNKNOWN");
    EXPECT_FALSE(found[1]->hasAttribute("ATTR_NAME_FAILED_ARRAY_CONTROLLER_LOCKUP_CODE"));
    EXPECT_EQ(text(found[2], "ATTR_NAME_SLOT"), "") << "no slot information";
    EXPECT_EQ(text(found[2], "ATTR_NAME_SUBSYSTEM_ID"), "305419896");
    EXPECT_FALSE(found[2]->hasAttribute("ATTR_NAME_CONTROLLER_NAME")) << "unknown board: added without a name";
}

VexmarControllerInfo otherRecord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, const char* description,
                                 const char* deviceName, std::uint32_t subsystemId)
{
    VexmarControllerInfo record{};
    record.pciBus = bus;
    record.pciDevice = device;
    record.pciFunction = function;
    std::strncpy(record.description, description, sizeof record.description);
    std::strncpy(record.deviceName, deviceName, sizeof record.deviceName);
    record.listed = 1;
    record.subsystemId = subsystemId;
    return record;
}

TEST(OtherControllers, NamedByLocationOrHandleAndUsbLeftOut)
{
    const Ptr top = root();
    using Operations::DiscoverNonBrivaneController;
    DiscoverNonBrivaneController::discoverController(*top, otherRecord(0x0A, 3, 1, "  SAS Controller ", "<empty>", 0),
                                                     reinterpret_cast<void*>(0x77));
    DiscoverNonBrivaneController::discoverController(*top, otherRecord(0, 0, 0, "   ", "ahci0", 0x12AB),
                                                     reinterpret_cast<void*>(0x1F));
    DiscoverNonBrivaneController::discoverController(*top, otherRecord(1, 0, 0, "Mass storage", "usb-storage", 0),
                                                     reinterpret_cast<void*>(0x20));
    DiscoverNonBrivaneController::discoverController(*top, otherRecord(2, 0, 0, "UsB hub", "", 0),
                                                     reinterpret_cast<void*>(0x21));
    const std::vector<Ptr> found = children(top);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(id(found[0]), "NONBVC:0A0301");
    EXPECT_EQ(text(found[0], "ATTR_NAME_CONTROLLER_DESCRIPTION"), "SAS Controller");
    EXPECT_FALSE(found[0]->hasAttribute("ATTR_NAME_CONTROLLER_DEVICE_NAME"));
    EXPECT_FALSE(found[0]->hasAttribute("ATTR_NAME_SUBSYSTEM_ID"));
    EXPECT_EQ(id(found[1]), "NONBVC:000000000000001F");
    EXPECT_FALSE(found[1]->hasAttribute("ATTR_NAME_CONTROLLER_DESCRIPTION"));
    EXPECT_EQ(text(found[1], "ATTR_NAME_PCI_BUS"), "0");
    EXPECT_EQ(text(found[1], "ATTR_NAME_SUBSYSTEM_ID"), "4779");
}

[[noreturn]] void listingThatNeverEnds()
{
    ChildChecks checks;
    unsigned visited = 0;
    Operations::BoundedEnumeration::forEachChild(0x4002, 0x800B, [&visited](void*) { ++visited; });
    checks.expect(visited == 0, "no child from a listing that only fails");
    checks.finish();
}

class BoundedEnumeration : public StandInRun {};

TEST_F(BoundedEnumeration, ListingThatOnlyFailsEnds)
{
    environment("discovery_local.json", R"([{"entry": "enum", "type": "0x800B", "count": 0, "status": "0x80000006"}])");
    EXPECT_CHILD_PASSES(listingThatNeverEnds());
    EXPECT_EQ(logged("enum").size(), Operations::BoundedEnumeration::MAX_CONSECUTIVE_FAILURES);
    EXPECT_EQ(logged("close").size(), 1u) << "the root is closed again";
}

} // namespace

}  // namespace other_controllers_test
