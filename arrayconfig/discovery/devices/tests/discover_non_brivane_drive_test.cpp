// Drive identification behind a controller outside the RAID family, against
// drives scripted byte by byte (each reply built here from the command set's
// layouts, each expected value worked out by hand), then the drives a
// stand-in controller lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/stand_in_run.h"
#include "testing/device_discovery_world.h"
#include "discovery/devices/discover_non_brivane_drive.h"
#include "schema/controller_devices.h"

namespace discover_non_brivane_drive_test {

namespace {

using Operations::NonBrivaneDriveIdentity;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t INQUIRY = 0x12;
constexpr std::uint8_t MODE_SENSE_10 = 0x5A;
constexpr std::uint8_t READ_CAPACITY_10 = 0x25;
constexpr std::uint8_t SERVICE_ACTION_IN_16 = 0x9E;
constexpr std::uint8_t CHECK_CONDITION = 2;

void putText(Bytes& bytes, std::size_t at, std::size_t width, const std::string& text)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

void putBigEndian(Bytes& bytes, std::size_t at, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A device identification page: the given first descriptor, then a
// vendor-specific text descriptor, as drives list them.
Bytes identificationPage(const Bytes& first)
{
    Bytes page = {0x00, 0x83, 0x00, 0x00};
    page.insert(page.end(), first.begin(), first.end());
    const Bytes vendor = {0x02, 0x01, 0x00, 20};
    page.insert(page.end(), vendor.begin(), vendor.end());
    page.resize(page.size() + 20, 'V');
    page[3] = static_cast<std::uint8_t>(page.size() - 4);
    return page;
}

const Bytes NAA_DESCRIPTOR = {0x01, 0x03, 0x00, 0x08, 0x50, 0x00, 0xCC, 0xA0, 0x11, 0x22, 0x33, 0x44};

// A SAS drive that answers the commands it has a reply for and fails the
// rest with CHECK CONDITION; it keeps the name of every command it saw.
class ScriptedScsiDrive : public SCSIDevice {
public:
    std::map<std::string, Bytes> replies;
    std::vector<std::string> seen;

    bool send(ScsiRequest& request) override
    {
        const std::uint8_t* cdb = request.cdb();
        std::string name = "other";
        if (cdb[0] == INQUIRY)
            name = (cdb[1] & 1) ? "vpd" + hex(cdb[2]) : "inquiry";
        else if (cdb[0] == MODE_SENSE_10)
            name = "mode" + hex(cdb[2] & 0x3F);
        else if (cdb[0] == READ_CAPACITY_10)
            name = "capacity10";
        else if (cdb[0] == SERVICE_ACTION_IN_16)
            name = "capacity16";
        seen.push_back(name);
        const auto reply = replies.find(name);
        if (reply == replies.end()) {
            request.scsiStatus = CHECK_CONDITION;
            return true;
        }
        std::memset(request.dataBuffer, 0, request.dataLength);
        std::memcpy(request.dataBuffer, reply->second.data(), std::min<std::size_t>(reply->second.size(), request.dataLength));
        return true;
    }
    std::uint32_t queryFlag() const override { return 0; }
    bool rescan() override { return false; }

    bool saw(const std::string& name) const { return std::find(seen.begin(), seen.end(), name) != seen.end(); }

private:
    static std::string hex(unsigned value)
    {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", value);
        return text;
    }
};

// IDENTIFY DEVICE data as a drive sends it: every text field holds its
// characters in pairs, second first.
class ScriptedAtaDrive : public VQDevice {
public:
    Bytes data = Bytes(512, 0);
    bool fails = false;

    void putAtaText(std::size_t at, std::size_t width, const std::string& text)
    {
        putText(data, at, width, text);
        for (std::size_t i = at; i < at + width; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    void putWorldWideName(const Bytes& name)
    {
        for (std::size_t i = 0; i < 8; i += 2) {
            data[216 + i] = name[i + 1];
            data[216 + i + 1] = name[i];
        }
    }
    void putWord(std::size_t at, std::uint16_t value)
    {
        data[at] = static_cast<std::uint8_t>(value);
        data[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void putSectors(std::uint64_t sectors)
    {
        for (std::size_t i = 0; i < 8; ++i)
            data[200 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
    }

    bool send(ScsiRequest& request) override
    {
        if (fails)
            return false;
        std::memcpy(request.dataBuffer, data.data(), std::min<std::size_t>(data.size(), request.dataLength));
        return true;
    }
};

std::map<std::string, std::string> attributesOf(const NonBrivaneDriveIdentity& identity)
{
    std::map<std::string, std::string> found;
    for (const auto& [name, value] : identity.attributes)
        found[name] = value;
    return found;
}

// ---- SATA drives ----

struct AtaCase {
    const char* name;
    Bytes worldWideName;
    std::string serial;
    std::string firmware;
    std::string model;
    std::uint16_t rotation;
    std::string identity;
    std::map<std::string, std::string> attributes;
};

class AtaIdentification : public testing::TestWithParam<AtaCase> {};

TEST_P(AtaIdentification, PublishesTheDriveAsItDescribesItself)
{
    const AtaCase& row = GetParam();
    ScriptedAtaDrive drive;
    drive.putWorldWideName(row.worldWideName);
    drive.putAtaText(20, 20, row.serial);
    drive.putAtaText(46, 8, row.firmware);
    drive.putAtaText(54, 40, row.model);
    drive.putWord(434, row.rotation);
    drive.putSectors(976773168);
    NonBrivaneDriveIdentity identity;
    ASSERT_TRUE(Operations::identifyAtaDrive(drive, identity));
    EXPECT_EQ(identity.identifier, row.identity);
    EXPECT_EQ(attributesOf(identity), row.attributes);
}

const Bytes WWN = {0x50, 0x00, 0xC5, 0x00, 0x12, 0x34, 0xAB, 0xCD};
const Bytes NO_WWN = Bytes(8, 0);

INSTANTIATE_TEST_SUITE_P(
    Rows, AtaIdentification,
    testing::Values(
        AtaCase{"WorldWideNameKeysTheDrive", WWN, "  S1ZNNX0J  ", "ABCD1234", "  VENDOR DISK 1TB", 7200,
                "5000C5001234ABCD",
                {{"ATTR_NAME_WWID", "5000C5001234ABCD"},
                 {"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"},
                 {"ATTR_NAME_TOTAL_BLOCKS", "976773168"},
                 {"ATTR_NAME_DRIVE_MODEL", "VENDOR DISK 1TB"},
                 {"ATTR_NAME_SERIAL_NUMBER", "S1ZNNX0J"},
                 {"ATTR_NAME_FIRMWARE_REVISION", "1234"}}},
        AtaCase{"ZeroNameFallsBackToTheSerial", NO_WWN, " S123 ", "FW1234", "M", 1, "S123",
                {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA_SSD"},
                 {"ATTR_NAME_TOTAL_BLOCKS", "976773168"},
                 {"ATTR_NAME_DRIVE_MODEL", "M"},
                 {"ATTR_NAME_SERIAL_NUMBER", "S123"},
                 {"ATTR_NAME_FIRMWARE_REVISION", "FW1234"}}},
        AtaCase{"NoRotationWordIsRotating", NO_WWN, "S9", "", "M", 0, "S9",
                {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"},
                 {"ATTR_NAME_TOTAL_BLOCKS", "976773168"},
                 {"ATTR_NAME_DRIVE_MODEL", "M"},
                 {"ATTR_NAME_SERIAL_NUMBER", "S9"}}},
        AtaCase{"AllOnesRotationIsRotating", NO_WWN, "S9", "1", "M\x07X", 0xFFFF, "S9",
                {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"},
                 {"ATTR_NAME_TOTAL_BLOCKS", "976773168"},
                 {"ATTR_NAME_DRIVE_MODEL", "MX"},
                 {"ATTR_NAME_SERIAL_NUMBER", "S9"},
                 {"ATTR_NAME_FIRMWARE_REVISION", "1"}}},
        AtaCase{"NoNameNoSerialKeepsAnEmptyIdentity", NO_WWN, "", "", "", 0, "",
                {{"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"}, {"ATTR_NAME_TOTAL_BLOCKS", "976773168"}}}),
    [](const testing::TestParamInfo<AtaCase>& info) { return std::string(info.param.name); });

TEST(AtaIdentificationFailure, ADriveThatDoesNotAnswerIsDropped)
{
    ScriptedAtaDrive drive;
    drive.fails = true;
    NonBrivaneDriveIdentity identity;
    EXPECT_FALSE(Operations::identifyAtaDrive(drive, identity));
}

// ---- SAS drives ----

class ScsiIdentification : public testing::Test {
protected:
    ScriptedScsiDrive drive;

    void SetUp() override
    {
        Bytes inquiry(96, 0);
        putText(inquiry, 8, 8, "VENDOR");
        putText(inquiry, 16, 16, "SAS DISK 2T");
        putText(inquiry, 32, 4, "C1");
        drive.replies["inquiry"] = inquiry;
        supportPages({0x00, 0x80, 0x83});
        drive.replies["vpd83"] = identificationPage(NAA_DESCRIPTOR);
        Bytes serial(4, 0);
        serial[1] = 0x80;
        const std::string text = "Z1X2C3  ";
        serial[3] = static_cast<std::uint8_t>(text.size());
        serial.insert(serial.end(), text.begin(), text.end());
        drive.replies["vpd80"] = serial;
        setCapacity10(999, 512);
    }
    void supportPages(const Bytes& pages)
    {
        Bytes list = {0x00, 0x00, static_cast<std::uint8_t>(pages.size() >> 8), static_cast<std::uint8_t>(pages.size())};
        list.insert(list.end(), pages.begin(), pages.end());
        drive.replies["vpd00"] = list;
    }
    void setCapacity10(std::uint32_t lastBlock, std::uint32_t blockLength)
    {
        Bytes reply(8, 0);
        putBigEndian(reply, 0, 4, lastBlock);
        putBigEndian(reply, 4, 4, blockLength);
        drive.replies["capacity10"] = reply;
    }
    std::map<std::string, std::string> identify(bool expected = true)
    {
        NonBrivaneDriveIdentity identity;
        EXPECT_EQ(Operations::identifyScsiDrive(drive, identity), expected);
        return attributesOf(identity);
    }
};

TEST_F(ScsiIdentification, PublishesNameInterfaceTextsAndSizeInOrder)
{
    NonBrivaneDriveIdentity identity;
    ASSERT_TRUE(Operations::identifyScsiDrive(drive, identity));
    EXPECT_EQ(identity.identifier, "5000CCA011223344");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ATTR_NAME_WWID", "5000CCA011223344"},       {"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"},
        {"ATTR_NAME_DRIVE_MODEL", "SAS DISK 2T"},     {"ATTR_NAME_SERIAL_NUMBER", "Z1X2C3"},
        {"ATTR_NAME_FIRMWARE_REVISION", "C1"},        {"ATTR_NAME_TOTAL_BLOCKS", "1000"}};
    EXPECT_EQ(identity.attributes, expected);
    // Rotation comes from MODE SENSE when page B1 is not listed.
    EXPECT_TRUE(drive.saw("mode04"));
    EXPECT_FALSE(drive.saw("capacity16"));
}

TEST_F(ScsiIdentification, LargeBlocksAreCountedInBaseBlocks)
{
    setCapacity10(999, 4096);
    EXPECT_EQ(identify()["ATTR_NAME_TOTAL_BLOCKS"], "8000");
}

TEST_F(ScsiIdentification, FullTenByteCapacityAsksSixteenByteCapacity)
{
    setCapacity10(0xFFFFFFFF, 512);
    Bytes reply(32, 0);
    putBigEndian(reply, 0, 8, 0x1FFFFFFFFull);
    putBigEndian(reply, 8, 4, 4096);
    drive.replies["capacity16"] = reply;
    // (0x1FFFFFFFF + 1) * 4096 / 512
    EXPECT_EQ(identify()["ATTR_NAME_TOTAL_BLOCKS"], "68719476736");
}

TEST_F(ScsiIdentification, FailedCapacityLeavesZero)
{
    setCapacity10(0xFFFFFFFF, 512);
    EXPECT_EQ(identify()["ATTR_NAME_TOTAL_BLOCKS"], "0");
    drive.replies.erase("capacity10");
    EXPECT_EQ(identify()["ATTR_NAME_TOTAL_BLOCKS"], "0");
}

TEST_F(ScsiIdentification, RotationSources)
{
    Bytes mode(32, 0);
    mode[8] = 0x84;  // saveable bit over page code 4
    mode[29] = 1;
    drive.replies["mode04"] = mode;
    EXPECT_EQ(identify()["ATTR_NAME_INTERFACE"], "ATTR_VALUE_INTERFACE_SAS_SSD");

    mode[8] = 0x03;  // another page: its bytes are not a rotation rate
    drive.replies["mode04"] = mode;
    EXPECT_EQ(identify()["ATTR_NAME_INTERFACE"], "ATTR_VALUE_INTERFACE_SAS");

    supportPages({0x80, 0x83, 0xB1});
    Bytes characteristics(64, 0);
    characteristics[1] = 0xB1;
    characteristics[5] = 1;
    drive.replies["vpdB1"] = characteristics;
    drive.seen.clear();
    EXPECT_EQ(identify()["ATTR_NAME_INTERFACE"], "ATTR_VALUE_INTERFACE_SAS_SSD");
    EXPECT_FALSE(drive.saw("mode04"));
}

TEST_F(ScsiIdentification, ListedButFailingCharacteristicsPageSkipsModeSense)
{
    Bytes mode(32, 0);
    mode[8] = 0x04;
    mode[29] = 1;
    drive.replies["mode04"] = mode;
    supportPages({0x80, 0x83, 0xB1});
    EXPECT_EQ(identify()["ATTR_NAME_INTERFACE"], "ATTR_VALUE_INTERFACE_SAS");
    EXPECT_TRUE(drive.saw("vpdB1"));
    EXPECT_FALSE(drive.saw("mode04"));
}

TEST_F(ScsiIdentification, SupportedPagesAreReadUpToTheNinetySecondEntry)
{
    Bytes pages(100, 0x01);
    pages[0] = 0x83;
    pages[92] = 0x80;  // the 93rd entry lies past the buffer's list
    supportPages(pages);
    EXPECT_EQ(identify().count("ATTR_NAME_SERIAL_NUMBER"), 0u);
    EXPECT_FALSE(drive.saw("vpd80"));

    pages[91] = 0x80;
    supportPages(pages);
    EXPECT_EQ(identify()["ATTR_NAME_SERIAL_NUMBER"], "Z1X2C3");
}

TEST_F(ScsiIdentification, SerialCountIsHeldToThePage)
{
    Bytes serial(255, 'A');
    serial[0] = 0;
    serial[1] = 0x80;
    serial[2] = 0;
    serial[3] = 0xFF;  // claims 255 bytes, only 251 follow
    drive.replies["vpd80"] = serial;
    EXPECT_EQ(identify()["ATTR_NAME_SERIAL_NUMBER"], std::string(251, 'A'));
}

TEST_F(ScsiIdentification, DevicesThatAreNotNamedDisksAreDropped)
{
    struct Row {
        const char* name;
        std::function<void(ScriptedScsiDrive&)> change;
    };
    const std::vector<Row> rows = {
        {"inquiry fails", [](ScriptedScsiDrive& d) { d.replies.erase("inquiry"); }},
        {"not a direct-access device", [](ScriptedScsiDrive& d) { d.replies["inquiry"][0] = 0x01; }},
        {"no identification page listed", [](ScriptedScsiDrive& d) { d.replies["vpd00"] = {0, 0, 0, 1, 0x80}; }},
        {"identification page fails", [](ScriptedScsiDrive& d) { d.replies.erase("vpd83"); }},
        {"first designator is not NAA", [](ScriptedScsiDrive& d) { d.replies["vpd83"][5] = 0x02; }},
        {"NAA only in a later descriptor", [](ScriptedScsiDrive& d) {
             Bytes page = identificationPage({0x02, 0x01, 0x00, 0x04, 'A', 'B', 'C', 'D'});
             page.insert(page.end(), NAA_DESCRIPTOR.begin(), NAA_DESCRIPTOR.end());
             page[3] = static_cast<std::uint8_t>(page.size() - 4);
             d.replies["vpd83"] = page;
         }},
        {"first designator is text", [](ScriptedScsiDrive& d) { d.replies["vpd83"][4] = 0x02; }},
        {"designator too short", [](ScriptedScsiDrive& d) {
             d.replies["vpd83"] = identificationPage({0x01, 0x03, 0x00, 0x04, 0x50, 0x00, 0xCC, 0xA0});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedScsiDrive copy = drive;
        row.change(copy);
        NonBrivaneDriveIdentity identity;
        EXPECT_FALSE(Operations::identifyScsiDrive(copy, identity));
    }
}

TEST(DiscoverNonBrivanePhysicalDriveShape, NameKindAndAlwaysAvailable)
{
    Operations::DiscoverNonBrivanePhysicalDrive operation;
    EXPECT_EQ(std::string(operation.getName().c_str()), "OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES");
    EXPECT_EQ(operation.getKind(), 2);
    EXPECT_TRUE(operation.pFilterImpl()->apply(Common::shared_ptr<Core::Device>()).isAvailable());
}

// devices_non_brivane_drives.json: a SAS drive, a SATA drive and a device of
// another kind below one host device.
[[noreturn]] void discoverAdapterDrives()
{
    using namespace DeviceDiscoveryWorld;
    StandInTest::ChildChecks checks;
    void* handle = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES);
    checks.expect(handle != nullptr, "the host device is listed");
    const Ptr root = (new Schema::ModRoot())->getSharedThis();
    auto* controller = new Schema::NonBrivaneController(handle, "ext0");
    const Ptr held(controller);
    root->publishDevice(held);
    Operations::DiscoverNonBrivanePhysicalDrive operation;
    const char* type = "ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE";

    checks.expect(operation.visit(*controller).isSuccess(), "the visit succeeds");
    const std::vector<Ptr> drives = childrenOfType(held, type);
    checks.expect(drives.size() == 2, "two drives, got " + std::to_string(drives.size()));
    std::map<std::string, Ptr> byName;
    for (const Ptr& drive : drives)
        byName[text(drive, "ATTR_NAME_WWID")] = drive;
    const struct {
        const char* wwid;
        const char* name;
        const char* value;
    } expected[] = {{"5000CCA011223344", "ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"},
                    {"5000CCA011223344", "ATTR_NAME_DRIVE_MODEL", "SAS DISK 2T"},
                    {"5000CCA011223344", "ATTR_NAME_FIRMWARE_REVISION", "C1"},
                    {"5000CCA011223344", "ATTR_NAME_TOTAL_BLOCKS", "2000"},
                    {"5000C5001234ABCD", "ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"},
                    {"5000C5001234ABCD", "ATTR_NAME_DRIVE_MODEL", "SATA DISK 1T"},
                    {"5000C5001234ABCD", "ATTR_NAME_SERIAL_NUMBER", "SATASER1"},
                    {"5000C5001234ABCD", "ATTR_NAME_FIRMWARE_REVISION", "CD34"},
                    {"5000C5001234ABCD", "ATTR_NAME_TOTAL_BLOCKS", "3000"}};
    for (const auto& row : expected) {
        const auto drive = byName.find(row.wwid);
        checks.expect(drive != byName.end() && text(drive->second, row.name) == row.value,
                      std::string(row.wwid) + " " + row.name +
                          (drive != byName.end() ? " " + text(drive->second, row.name) : std::string(" missing")));
    }
    operation.visit(*controller);
    const std::vector<Ptr> again = childrenOfType(held, type);
    checks.expect(again.size() == 2, "still two drives");
    for (const Ptr& drive : again)
        checks.expect(byName.count(text(drive, "ATTR_NAME_WWID")) == 1 &&
                          byName[text(drive, "ATTR_NAME_WWID")].get() == drive.get(),
                      "the same drive objects again");
    checks.finish();
}

class AdapterDriveDiscovery : public StandInRun {};

TEST_F(AdapterDriveDiscovery, SasAndSataDrivesOfAHostDevice)
{
    environment("devices_non_brivane_drives.json");
    EXPECT_CHILD_PASSES(discoverAdapterDrives());
}

}  // namespace

}  // namespace discover_non_brivane_drive_test
