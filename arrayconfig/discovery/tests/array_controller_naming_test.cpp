// How a local controller is named and located from its host-device record
// and its serial numbers, and how a revision is dotted. Expected names are
// written out by hand from the record values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/payloads/controller_payloads.h"
#include "discovery/array_controller_discovery.h"
#include "discovery/product_table.h"
#include "interface/presentation_mod/storage_system.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/storage_system.h"

namespace array_controller_naming_test {

namespace {

using Operations::DiscoverArrayController;

// Answers SENSE SUBSYSTEM INFORMATION with the given serial numbers, or
// fails every command.
class SubsystemAnswer : public BMICDevice {
public:
    SubsystemAnswer(bool answers, const char* controllerSerial, const char* cacheSerial)
        : m_answers(answers), m_controllerSerial(controllerSerial), m_cacheSerial(cacheSerial)
    {
    }
    bool bigEndianDriveIndex() const override { return false; }
    std::uint16_t maxLogicalDrives() const override { return 32; }
    std::uint16_t maxPhysicalDrives() const override { return 128; }
    bool send(BmicRequest& request) override
    {
        if (!m_answers) {
            request.lowLevelStatus = 0x80000005;
            return false;
        }
        SUBSYSTEM_PARAMETERS parameters{};
        std::memcpy(parameters.sControllerSerialNumber, m_controllerSerial.data(),
                    std::min(m_controllerSerial.size(), sizeof parameters.sControllerSerialNumber));
        std::memcpy(parameters.sCacheSerialNumber, m_cacheSerial.data(),
                    std::min(m_cacheSerial.size(), sizeof parameters.sCacheSerialNumber));
        parameters.dwTotalStructureLength = sizeof parameters;
        std::memcpy(request.dataBuffer, &parameters, std::min<std::size_t>(request.dataLength, sizeof parameters));
        return true;
    }
    std::uint32_t transferSize(const std::uint8_t&) override { return sizeof(SUBSYSTEM_PARAMETERS); }
    void setTransferSize(const std::uint8_t&, const std::uint32_t&) override {}

private:
    bool m_answers;
    std::string m_controllerSerial;
    std::string m_cacheSerial;
};

_VEXMAR_HOST_DEVICE_INFO pciRecord(std::uint32_t form, std::uint16_t slot, std::uint32_t board = 0x15900101)
{
    _VEXMAR_HOST_DEVICE_INFO record{};
    record.busType = 2;
    record.locationForm = form;
    record.slot = slot;
    record.pciSubsystemId = board;
    record.pciDomain = 0;
    record.pciBus = 5;
    record.pciDevice = 0;
    record.pciFunction = 0;
    record.bladeSlot = 255;
    return record;
}

constexpr std::uint32_t NO_LOCATION = 7;
constexpr std::uint32_t SUFFIX_BOARD = Discovery::ProductTable::SLOT_SUFFIX_BOARD_ID;

TEST(ArrayControllerNaming, SerialNumbersThenSlotThenPciLocationThenHandle)
{
    _VEXMAR_HOST_DEVICE_INFO cabinet = pciRecord(0, 1);
    cabinet.cabinet = 0;
    cabinet.cell = 2;
    cabinet.ioCabinet = 0;
    cabinet.ioBay = 3;
    cabinet.ioChassis = 1;
    _VEXMAR_HOST_DEVICE_INFO noDomain = pciRecord(NO_LOCATION, 255);
    noDomain.pciDomain = 0xFFFF;
    _VEXMAR_HOST_DEVICE_INFO nowhere = pciRecord(NO_LOCATION, 255);
    nowhere.busType = 0;
    _VEXMAR_HOST_DEVICE_INFO controlCharacters = pciRecord(1, 3);

    struct Case {
        const char* what;
        SubsystemAnswer answer;
        _VEXMAR_HOST_DEVICE_INFO record;
        std::string name;
    };
    const Case cases[] = {
        {"serial number without its blanks", {true, "  PBKUC0ARH1 ", "CS77"}, pciRecord(1, 3), "PBKUC0ARH1"},
        {"cache serial number when the controller's is blank", {true, "   ", "CS77"}, pciRecord(1, 3), "CS77"},
        {"control characters are dropped",
         {true,
          "AB\x01"
          "C\x1b"
          "D",
          ""},
         controlCharacters,
         "ABCD"},
        {"plain slot", {true, "", ""}, pciRecord(1, 3), "slot_3"},
        {"plain slot on the suffix board", {true, "", ""}, pciRecord(1, 3, SUFFIX_BOARD), "slot_3b"},
        {"a failed command falls back to the slot", {false, "IGNORED", ""}, pciRecord(1, 3), "slot_3"},
        {"cabinet form", {true, "", ""}, cabinet, "slot_1_0_2_0_3_1"},
        {"plain slot 255 gives the PCI location", {true, "", ""}, pciRecord(1, 255), "0_5_0_0"},
        {"no PCI domain", {true, "", ""}, noDomain, "5_0_0"},
        {"no location at all: the handle", {true, "", ""}, nowhere, "4660"},
    };
    for (const Case& c : cases) {
        SubsystemAnswer answer = c.answer;
        EXPECT_EQ(DiscoverArrayController::localControllerName(answer, reinterpret_cast<void*>(0x1234), c.record),
                  c.name.c_str())
            << c.what;
    }
}

TEST(ArrayControllerNaming, ASerialNumberFillingItsFieldEndsAtTheField)
{
    const std::string full(32, 'S');
    SubsystemAnswer answer(true, (full + "TAIL").c_str(), "");
    EXPECT_EQ(DiscoverArrayController::localControllerName(answer, nullptr, pciRecord(1, 3)), full.c_str());
}

// The attributes a plain Core::Device would carry.
class Plain : public Core::Device {
public:
    Common::string buildUniqueId() const override { return "plain"; }
    Common::shared_ptr<Core::Device> clone() const override { return Common::shared_ptr<Core::Device>(new Plain()); }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }
};

TEST(ArrayControllerNaming, LocationAttributes)
{
    struct Case {
        const char* what;
        _VEXMAR_HOST_DEVICE_INFO record;
        std::string slot;
    };
    _VEXMAR_HOST_DEVICE_INFO cabinet255 = pciRecord(0, 255);
    const Case cases[] = {
        {"plain slot", pciRecord(1, 3), "3"},
        {"plain slot 255", pciRecord(1, 255), Interface::StorageMod::ArrayController::ATTR_VALUE_SLOT_UNKNOWN},
        {"cabinet slot 255", cabinet255, "255"},
        {"suffix board", pciRecord(1, 3, SUFFIX_BOARD), "3b"},
        {"suffix board, unknown slot", pciRecord(1, 255, SUFFIX_BOARD),
         Interface::StorageMod::ArrayController::ATTR_VALUE_SLOT_UNKNOWN},
        {"suffix board without slot information", pciRecord(NO_LOCATION, 3, SUFFIX_BOARD), "b"},
        {"no slot information", pciRecord(NO_LOCATION, 3), ""},
    };
    for (const Case& c : cases) {
        Plain device;
        DiscoverArrayController::publishLocalAttributes(device, c.record);
        EXPECT_EQ(device.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_SLOT), c.slot.c_str())
            << c.what;
        EXPECT_EQ(device.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION),
                  Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)
            << c.what;
        EXPECT_EQ(device.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_PCI_BUS), "5") << c.what;
        EXPECT_EQ(device.hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_CABINET),
                  c.record.locationForm == 0)
            << c.what;
        EXPECT_FALSE(device.hasAttribute(Interface::PresentationMod::StorageSystem::ATTR_NAME_BLADE_SLOT)) << c.what;
    }
    Plain eisa;
    _VEXMAR_HOST_DEVICE_INFO record = pciRecord(1, 2);
    record.busType = 1;
    record.eisaBoardId = 0x0E114030;
    record.bladeSlot = 4;
    DiscoverArrayController::publishLocalAttributes(eisa, record);
    EXPECT_EQ(eisa.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_SUBSYSTEM_ID), "236011568");
    EXPECT_EQ(eisa.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_BUS_TYPE),
              Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_EISA);
    EXPECT_EQ(eisa.getValueString(Interface::PresentationMod::StorageSystem::ATTR_NAME_BLADE_SLOT), "4");
    EXPECT_FALSE(eisa.hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_PCI_BUS))
        << "PCI parts only on PCI";
}

TEST(ArrayControllerNaming, DottedRevision)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0150", "1.50"},    {"1234", "12.34"}, {"0123", "1.23"},   {" 150", " 150"},
        {" 1234 ", "12.34"}, {"150", "150"},    {"12345", "12345"}, {"", ""},
    };
    for (const auto& [version, dotted] : cases)
        EXPECT_STREQ(DiscoverArrayController::dottedRevision(version).c_str(), dotted) << version;
}

} // namespace

}  // namespace array_controller_naming_test
