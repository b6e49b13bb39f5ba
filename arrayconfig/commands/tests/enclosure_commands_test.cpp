#include "commands/enclosure_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace enclosure_commands_test {

namespace {

constexpr const char* FIXTURE = "scsi_targets.json";
constexpr std::uint64_t SEP_ADDRESS = 0x0500000000000001ull;

int pauses = 0;
void countPause(int) { ++pauses; }

std::string text(const Common::string& value) { return std::string(value.c_str(), value.length()); }

class EnclosureCommands : public StandInRun {};

TEST_F(EnclosureCommands, ConfigurationAndVersionsAreParsedFromThePages) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice enclosure(StandInHandles::controller());
        std::vector<std::uint8_t> configuration(ReadEnclosureConfigurationDiagnosticPage::BUFFER_LENGTH, 0);
        ReadEnclosureConfigurationDiagnosticPage page(configuration.data());
        checks.expect(page.execute(enclosure), "configuration page");
        std::uint16_t length = 0;
        std::memcpy(&length, configuration.data() + 2, 2);
        checks.expect(length == 48 + 88 - 4, "page length in host order");
        checks.expect(text(page.productRevision()) == "1.2", "revision V1.2 keeps 1.2");

        std::vector<std::uint8_t> buffer(ReadEnclosureSubcomponentVersions::LENGTH, 0);
        ReadEnclosureSubcomponentVersions versions(buffer.data());
        checks.expect(versions.execute(enclosure) && versions.parseVersions(), "subcomponent versions");
        checks.expect(text(versions.versions[2]) == "(1) 1.10, (2) 1.12", "two versions of type 2");
        for (int type : {0, 1, 3, 4, 5, 6}) checks.expect(versions.versions[type].empty(), "other types empty");

        std::vector<std::uint8_t> elements(ReadEnclosureSubcomponentVersions2::LENGTH, 0);
        ReadEnclosureSubcomponentVersions2 versions2(elements.data());
        checks.expect(versions2.execute(enclosure) && versions2.parseVersions(configuration.data()), "element page");
        checks.expect(text(versions2.versions[3]) == "(1) 1.10, (2) 1.12", "power supply elements");
        checks.expect(text(versions2.versions[4]) == "(1) 2.04", "overall descriptor text");
        checks.expect(text(versions2.versions[10]) == "(1) 3.1", "letters dropped");
        checks.expect(text(versions2.versions[12]) == "(1) 0.98" && text(versions2.versions[6]) == "(1) 0.98",
                      "port A takes port B's link module");

        std::uint8_t asic[ReadExpanderAsicRevision::LENGTH] = {};
        ReadExpanderAsicRevision revision(asic);
        std::uint32_t value = 0;
        checks.expect(revision.execute(enclosure), "ASIC revision");
        std::memcpy(&value, asic + 20, 4);
        checks.expect(value == 0x00010002, "revision in host order");
        checks.finish();
    }));
    std::vector<std::string> cdbs;
    for (const auto& line : logged("control")) cdbs.push_back(line.at("cdb"));
    const std::vector<std::string> expected = {"1C0101040C00", "3C01D00000000000A400", "1C0107040800",
                                               "3C01D00000000000180" "0"};
    for (const auto& cdb : expected) EXPECT_NE(std::find(cdbs.begin(), cdbs.end(), cdb), cdbs.end()) << cdb;
}

TEST_F(EnclosureCommands, SepModeZoningAndSwitchWritesChangeTheDevice) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        EnclosureWait::setPause(&countPause);
        ConcretePassThruDevice sep({StandInHandles::controller(), SEP_ADDRESS});
        WriteSEPConfigurationMode mode(5);
        checks.expect(mode.execute(sep), "write mode");
        std::uint8_t modeBytes[ReadSEPConfigurationMode::LENGTH] = {};
        ReadSEPConfigurationMode readMode(modeBytes);
        checks.expect(readMode.execute(sep) && modeBytes[0] == 5, "mode read back");
        WriteSEPZoning zoning(true);
        checks.expect(zoning.execute(sep), "enable zoning");
        std::uint8_t zone[ReadSEPZoning::LENGTH] = {};
        ReadSEPZoning readZoning(zone);
        checks.expect(readZoning.execute(sep) && zone[0] == 2 && zone[1] == 0, "zoning read back");

        std::uint8_t block[ReadSwitchConfiguration::LENGTH] = {};
        ReadSwitchConfiguration readSwitch(block);
        checks.expect(readSwitch.execute(sep), "read switch block");
        std::uint16_t field = 0;
        std::memcpy(&field, block + 2, 2);
        checks.expect(field == 352, "length field in host order");
        field = 0x0107;
        std::memcpy(block + 16, &field, 2);
        block[100] = 0x5A;
        WriteSwitchConfiguration writeSwitch(block);
        checks.expect(writeSwitch.execute(sep), "write switch block");
        std::uint8_t again[ReadSwitchConfiguration::LENGTH] = {};
        ReadSwitchConfiguration readAgain(again);
        checks.expect(readAgain.execute(sep) && std::memcmp(again, block, sizeof block) == 0, "block round trip");
        checks.expect(pauses == 0, "a ready switch costs no wait");
        checks.finish();
    }));
    std::vector<std::string> cdbs;
    for (const auto& line : logged("control")) cdbs.push_back(line.at("cdb"));
    for (const char* cdb : {"27000500000010000000", "27000200000010000000", "3B010100000000016000"})
        EXPECT_NE(std::find(cdbs.begin(), cdbs.end(), cdb), cdbs.end()) << cdb;
}

TEST_F(EnclosureCommands, ChassisSerialNumberAndRevisionTableThroughTheWrappedBlock) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        pauses = 0;
        EnclosureWait::setPause(&countPause);
        ConcreteC5PassThroughDevice chassis(StandInHandles::controller(), 0x12);
        std::uint8_t serial[ReadChassisSerialNumber::LENGTH] = {};
        ReadChassisSerialNumber read(serial);
        checks.expect(read.execute(chassis) && std::string(reinterpret_cast<char*>(serial)) == "CHS0001", "serial");
        std::uint8_t wanted[ReadChassisSerialNumber::LENGTH] = "NEWSERIAL";
        WriteChassisSerialNumber write(wanted);
        checks.expect(write.execute(chassis), "write serial");
        checks.expect(pauses == 2, "500 ms before and after one ready answer");
        checks.expect(read.execute(chassis) && std::memcmp(serial, wanted, sizeof wanted) == 0, "serial changed");
        unsigned char revision = 0;
        ReadAutoRevNumber autoRev(&revision);
        checks.expect(autoRev.execute(chassis) && revision == 5, "byte three after the mark");
        checks.finish();
    }));
    std::vector<std::string> cdbs;
    for (const auto& line : logged("control")) cdbs.push_back(line.at("cdb"));
    EXPECT_NE(std::find(cdbs.begin(), cdbs.end(), "C512000AE00093200000000000000000"), cdbs.end());
    EXPECT_EQ(std::count(cdbs.begin(), cdbs.end(), "C51200080000900800000000000000" "00"), 64);
}

}  // namespace

}  // namespace enclosure_commands_test
