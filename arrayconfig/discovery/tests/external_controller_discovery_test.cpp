// What an external array controller carries from its identify reply and its
// identification page, and where the operation is offered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/controller_commands.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"
#include "discovery/external_controller_discovery.h"
#include "schema/controller_devices.h"
#include "testing/schema_tree.h"

namespace external_controller_discovery_test {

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

// external_controllers.json: a local SAS controller whose physical-LUN list
// holds external controllers 64 and 65 besides a drive and a processor.
struct ExpectedAttribute {
    const char* name;
    const char* value;  // null: not published
};

const ExpectedAttribute FIRST_CONTROLLER[] = {
    {"ATTR_NAME_DEVICE_NUMBER", "64"},
    {"ATTR_NAME_VENDOR_ID", "VXW     "},
    {"ATTR_NAME_PRODUCT_ID", "VAULT 2060      "},
    {"ATTR_NAME_FIRMWARE_REVISION", "3.15"},
    {"ATTR_NAME_CONTROLLER_PORT", "1E"},
    {"ATTR_NAME_WWID", "500143800011AA40"},
    {"ATTR_NAME_ACTIVE_PORT", "2E"},
    // Vendor descriptor bytes 16-19: 0A 01 02 03; the first NAA descriptor is
    // skipped, the second names the enclosure.
    {"ATTR_NAME_TBM_ADDRESS", "10.1.2.3"},
    {"ATTR_NAME_ENCLOSURE_ADDRESS", "5001438000C0FFEE"},
};

const ExpectedAttribute SECOND_CONTROLLER[] = {
    {"ATTR_NAME_DEVICE_NUMBER", "65"},
    {"ATTR_NAME_CONTROLLER_PORT", "ATTR_VALUE_CONTROLLER_PORT_UNKNOWN"},
    {"ATTR_NAME_WWID", "500143800011AA41"},
    {"ATTR_NAME_ACTIVE_PORT", nullptr},
    {"ATTR_NAME_TBM_ADDRESS", nullptr},
    {"ATTR_NAME_ENCLOSURE_ADDRESS", nullptr},
};

template <std::size_t N>
void expectAttributes(StandInTest::ChildChecks& checks, const Ptr& device, const ExpectedAttribute (&rows)[N])
{
    for (const ExpectedAttribute& row : rows) {
        if (row.value == nullptr)
            checks.expect(!device->hasAttribute(row.name), std::string(row.name) + " not published");
        else
            checks.expect(device->hasAttribute(row.name) && text(device, row.name) == row.value,
                          std::string(row.name) + " " + text(device, row.name));
    }
}

std::vector<Ptr> externalControllers(const Ptr& controller)
{
    std::vector<Ptr> found;
    for (auto child = controller->childrenBegin(); child != controller->childrenEnd(); ++child)
        if (text(*child, "ATTR_NAME_TYPE") == "ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER")
            found.push_back(*child);
    return found;
}

// `secondIdentifyFails`: the stand-in fails the second IDENTIFY PHYSICAL
// DRIVE of the run.
[[noreturn]] void discoverExternalControllers(bool secondIdentifyFails)
{
    StandInTest::ChildChecks checks;
    const Ptr top = root();
    const Ptr local(new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "slot2"));
    top->publishDevice(local);
    publish(local, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL");
    auto& access = dynamic_cast<Schema::ArrayController&>(*local);
    SenseControllerCommand<IdentifyControllerTrait> identify;
    checks.expect(identify.execute(access), "identify controller");
    access.updateIdentifyFlags(*identify.payload());

    DiscoverExternalArrayController operation;
    checks.expect(operation.getFilter()->evaluate(local).isAvailable(), "offered on a local SAS controller");
    const Core::OperationReturn first = operation.visit(access);
    checks.expect(first.isSuccess() != secondIdentifyFails, "result of the first visit");
    const std::vector<Ptr> found = externalControllers(local);
    checks.expect(found.size() == (secondIdentifyFails ? 1u : 2u),
                  "external controllers: " + std::to_string(found.size()));
    if (!found.empty())
        expectAttributes(checks, found[0], FIRST_CONTROLLER);
    if (secondIdentifyFails)
        checks.finish();
    if (found.size() == 2)
        expectAttributes(checks, found[1], SECOND_CONTROLLER);
    // Found again: the same objects stay in place.
    checks.expect(operation.visit(access).isSuccess(), "second visit");
    const std::vector<Ptr> again = externalControllers(local);
    checks.expect(again.size() == 2 && found.size() == 2 && again[0].get() == found[0].get() &&
                      again[1].get() == found[1].get(),
                  "the same external controllers again");
    checks.finish();
}

class ExternalControllersThroughStandIn : public StandInRun {
protected:
    // The pass-through commands sent to addressed devices, as address/opcode.
    std::vector<std::string> addressedCommands() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8005")
                sent.push_back(line["address"] + "/" + line["cdb"].substr(0, 2));
        return sent;
    }
};

TEST_F(ExternalControllersThroughStandIn, EachExternalControllerWithItsIdentityAndAddresses)
{
    environment("external_controllers.json");
    EXPECT_CHILD_PASSES(discoverExternalControllers(false));
    const std::vector<std::string> sent = addressedCommands();
    ASSERT_FALSE(sent.empty());
    for (const std::string& line : sent)
        EXPECT_EQ(line.substr(line.size() - 3), "/12") << "only identification pages: " << line;
}

TEST_F(ExternalControllersThroughStandIn, AFailedIdentificationEndsTheWalkAndKeepsTheFirst)
{
    environment("external_controllers.json",
                R"([{"code": "0x8001", "opcode": "0x15", "nth": 2, "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(discoverExternalControllers(true));
}

} // namespace

}  // namespace external_controller_discovery_test
