// What an external array controller carries from its identify reply and its
// identification page, and where the operation is offered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/external_controller_discovery.h"
#include "schema/controller_devices.h"
#include "schema_tree.h"

namespace {

using namespace SchemaTree;
using Operations::DiscoverExternalArrayController;

Ptr external()
{
    ConcretePassThruDevice::Target target;
    target.address = 0x0000000000000005ull;
    return Ptr(new Schema::ExternalArrayController(target));
}

std::string text(const Ptr& device, const char* name)
{
    return device->getValueString(name).c_str();
}

std::vector<unsigned char> reply(const char* port, std::uint8_t pathFlags, std::uint8_t activePath)
{
    std::vector<unsigned char> bytes(2048, 0);
    std::memcpy(&bytes[12], "VXW", 3);
    std::memcpy(&bytes[20], "VAULT 2040", 10);
    std::memcpy(&bytes[92], "2.20", 4);
    std::memcpy(&bytes[112], port, 2);
    const unsigned char wwid[8] = {0x50, 0x01, 0x43, 0x80, 0x00, 0x11, 0x22, 0x33};
    std::memcpy(&bytes[142], wwid, 8);
    bytes[1736] = pathFlags;
    bytes[1738] = activePath;
    std::memcpy(&bytes[1739], "A1A2B1B2", 8);
    return bytes;
}

TEST(ExternalControllers, IdentityAndPorts)
{
    struct Case {
        const char* what;
        const char* port;
        std::uint8_t flags, active;
        std::string controllerPort, activePort;
    };
    const Case cases[] = {
        {"a named port, path 1 present and active", "P1", 0x02, 1, "P1", "A2"},
        {"unknown port, path 1 active but absent", "??", 0x01, 1, "ATTR_VALUE_CONTROLLER_PORT_UNKNOWN", ""},
        {"blank port, path number beyond eight", "  ", 0xFF, 8, "", ""},
    };
    for (const Case& c : cases) {
        const Ptr device = external();
        const std::vector<unsigned char> bytes = reply(c.port, c.flags, c.active);
        DiscoverExternalArrayController::publishIdentity(*device, bytes.data(), bytes.size());
        EXPECT_EQ(text(device, "ATTR_NAME_VENDOR_ID"), "VXW") << c.what;
        EXPECT_EQ(text(device, "ATTR_NAME_PRODUCT_ID"), "VAULT 2040") << c.what;
        EXPECT_EQ(text(device, "ATTR_NAME_FIRMWARE_REVISION"), "2.20") << c.what;
        EXPECT_EQ(text(device, "ATTR_NAME_WWID"), "5001438000112233") << c.what;
        EXPECT_EQ(text(device, "ATTR_NAME_CONTROLLER_PORT"), c.controllerPort) << c.what;
        EXPECT_EQ(text(device, "ATTR_NAME_ACTIVE_PORT"), c.activePort) << c.what;
    }
    // A short reply: nothing is read beyond it.
    const Ptr device = external();
    const std::vector<unsigned char> bytes = reply("P1", 0x02, 1);
    DiscoverExternalArrayController::publishIdentity(*device, bytes.data(), 100);
    EXPECT_EQ(text(device, "ATTR_NAME_FIRMWARE_REVISION"), "2.20");
    EXPECT_FALSE(device->hasAttribute("ATTR_NAME_WWID"));
    EXPECT_FALSE(device->hasAttribute("ATTR_NAME_ACTIVE_PORT"));
}

IdentificationDescriptor descriptor(std::uint8_t type, const std::vector<unsigned char>& bytes)
{
    IdentificationDescriptor d;
    d.identifierType = type;
    d.identifierLength = static_cast<std::uint8_t>(bytes.size());
    d.identifier = Common::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return d;
}

TEST(ExternalControllers, AddressesFromTheIdentificationPage)
{
    std::vector<unsigned char> vendor(20, 0);
    vendor[16] = 1;
    vendor[17] = 2;
    vendor[18] = 3;
    vendor[19] = 4;
    const std::vector<unsigned char> shortVendor(19, 9);
    const std::vector<unsigned char> naa1 = {1, 1, 1, 1, 1, 1, 1, 1}, naa2 = {2, 2, 2, 2, 2, 2, 2, 0x2A},
                                     naa3 = {0x50, 0, 0, 0, 0, 0, 0, 3};
    Common::list<IdentificationDescriptor> page;
    page.push_back(descriptor(0, vendor));
    page.push_back(descriptor(0, shortVendor));
    page.push_back(descriptor(3, naa1));
    page.push_back(descriptor(3, naa2));
    page.push_back(descriptor(3, naa3));
    const Ptr device = external();
    DiscoverExternalArrayController::publishAddresses(*device, page);
    EXPECT_EQ(text(device, "ATTR_NAME_TBM_ADDRESS"), "1.2.3.4") << "a 19-byte descriptor changes nothing";
    EXPECT_EQ(text(device, "ATTR_NAME_ENCLOSURE_ADDRESS"), "5000000000000003") << "the first NAA is skipped";

    // A length byte that claims more than was kept is bounded by the bytes.
    Common::list<IdentificationDescriptor> lying;
    IdentificationDescriptor claim = descriptor(0, shortVendor);
    claim.identifierLength = 200;
    lying.push_back(claim);
    const Ptr other = external();
    DiscoverExternalArrayController::publishAddresses(*other, lying);
    EXPECT_FALSE(other->hasAttribute("ATTR_NAME_TBM_ADDRESS"));
}

TEST(ExternalControllers, OfferedOnLocalControllersOnly)
{
    DiscoverExternalArrayController operation;
    const Ptr remote = controller("R1");
    publish(remote, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE");
    const Core::FilterReturn refused = operation.getFilter()->evaluate(remote);
    EXPECT_FALSE(refused.isAvailable());
    EXPECT_EQ(refused.getValueString("ATTR_NAME_UNAVAILABLE_REASON"), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    EXPECT_FALSE(operation.getFilter()->evaluate(controller("N1")).isAvailable()) << "no location";
}

} // namespace
