#include "commands/access_control_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace access_control_commands_test {

namespace {

constexpr const char* FIXTURE = "scsi_targets.json";

// Hexadecimal of the keys as the command log would show them unmasked.
constexpr const char* MANAGEMENT_KEY_HEX = "544F4D564552414C";  // TOMVERAL
constexpr const char* PROBE_KEY_HEX = "4855544554 4E4A55";

bool same(const std::uint8_t* bytes, const char* text) { return std::memcmp(bytes, text, 8) == 0; }

class AccessControlCommands : public StandInRun {};

TEST_F(AccessControlCommands, HostModesAndAttributesRoundTrip) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(StandInHandles::controller());
        Common::map<unsigned char, Common::string> modes;
        unsigned int generation = 0;
        ReportHostModes reportModes(&modes, &generation);
        reportModes.setRequesterKey("TOMVERAL");
        checks.expect(reportModes.execute(device), "report host modes");
        checks.expect(modes.size() == 2 && generation == 1, "two modes, generation 1");
        // A 16-character name without a terminating zero keeps all 16.
        checks.expect(modes[7] == "SIXTEENCHARNAMES" && modes[2] == "LINUX", "mode names");

        Common::list<HostAttributeEntry> attributes;
        ReportHostAttributes reportAttributes(&attributes, &generation);
        reportAttributes.setRequesterKey("TOMVERAL");
        checks.expect(reportAttributes.execute(device) && attributes.size() == 1, "one attribute record");
        const HostAttributeEntry& first = attributes.front();
        std::uint8_t value[4] = {};
        std::memcpy(value, &first.attributeValue, 4);
        checks.expect(first.recordType == 1 && first.recordFlags == 2 && first.identifier1[0] == 0x11 &&
                          first.identifier2[7] == 0x22 && first.identifier3[3] == 0x33 && value[3] == 0x2A,
                      "record fields at their offsets, value unchanged");

        attributes.front().markFlag = true;
        MaintainHostAttributes maintain(&attributes, "TOMVERAL", generation);
        maintain.setRequesterKey("TOMVERAL");
        checks.expect(maintain.execute(device), "maintain host attributes");
        checks.expect(reportAttributes.execute(device) && attributes.size() == 1 && generation == 2 &&
                          attributes.front().recordFlags == 0x80 && attributes.front().identifier2[0] == 0x22,
                      "the mark flag arrived in bit 7 of byte 1");
        checks.finish();
    }));
    const auto lines = logged("control");
    // Parameter list length 28 + 40 = 68 in bytes 10-13, big-endian.
    bool maintained = false;
    for (const auto& line : lines)
        if (line.at("cdb") == "8719000000000000000000000044" "0000") maintained = line.at("dlen") == "68";
    EXPECT_TRUE(maintained);
}

TEST_F(AccessControlCommands, AccessListsAreManagedReportedAndDisabled) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(StandInHandles::controller());
        Common::list<AccessControlEntry> aces;
        unsigned int generation = 0;
        SSP2ReportACL report(&aces, &generation);
        checks.expect(executeWithManagementKey(report, device), "report with the management key");
        checks.expect(aces.empty() && generation == 1, "no entries yet, generation set");

        AccessControlEntry sas;
        sas.accessIdType = AccessControlEntry::TRANSPORT_ID;
        sas.protocolId = AccessControlEntry::PROTOCOL_SAS;
        std::memcpy(sas.identifier, "\x50\x01\x43\x80\x12\x34\x56\x78", 8);
        sas.logicalUnits = {3, 1, 40};  // 40 lies beyond the 32 units of a device without BMIC
        AccessControlEntry everything;
        std::memcpy(everything.identifier, "ACCESSID", 8);
        std::memcpy(everything.identifier2, "SECONDID", 8);
        everything.grantAll = true;
        Common::list<AccessControlEntry> wanted = {sas, everything};
        SSP2ManageACL manage(&wanted, "NEWKEY12", generation);
        manage.setRequesterKey(accessControlSettings().managementKey);
        checks.expect(manage.execute(device), "manage");

        report.setRequesterKey("TOMVERAL");
        checks.expect(!report.execute(device) && report.senseKey() == 5 && report.additionalSenseCode() == 0x24,
                      "the old key is refused");
        report.setRequesterKey("NEWKEY12");
        checks.expect(report.execute(device) && aces.size() == 2 && generation == 2, "two entries back");
        const auto& back = aces.front();
        checks.expect(back.accessIdType == 1 && back.protocolId == 6 && back.identifier[0] == 0x50 &&
                          back.identifier[7] == 0x78,
                      "SAS address");
        checks.expect(std::vector<unsigned short>(back.logicalUnits.begin(), back.logicalUnits.end()) ==
                          std::vector<unsigned short>{1, 3},
                      "units in ascending order, the one out of range left out");
        checks.expect(aces.back().grantAll && same(aces.back().identifier, "ACCESSID") &&
                          same(aces.back().identifier2, "SECONDID"),
                      "grant-all access identifier");

        SSP2DisableACL disable;
        disable.setRequesterKey("NEWKEY12");
        checks.expect(disable.execute(device), "disable");
        checks.expect(report.execute(device) && aces.empty(), "no entries after disabling");
        checks.finish();
    }));
    // Grant/revoke page of two descriptors (32 + 40) and a grant-all page (32)
    // after the 28-byte header: 132 bytes listed, the whole buffer sent.
    bool managed = false;
    for (const auto& line : logged("control"))
        if (line.at("cdb") == "8700000000000000000000000084" "0000") managed = true;
    EXPECT_TRUE(managed);
}

TEST_F(AccessControlCommands, FirstGenerationListsRoundTrip) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(StandInHandles::controller());
        FirstGenerationAclEntry entry;
        std::memcpy(entry.firstIdentifier, "FIRST-ID", 8);
        std::memcpy(entry.secondIdentifier, "SECOND-I", 8);
        entry.flag = 1;
        Common::list<FirstGenerationAclEntry> entries = {entry};
        SSP1ManageACL manage(1, &entries, "TOMVERAL");
        manage.setRequesterKey("TOMVERAL");
        checks.expect(manage.execute(device), "first-generation manage");
        std::uint8_t flag = 0;
        Common::list<FirstGenerationAclEntry> back;
        SSP1ReportACL report(&flag, &back);
        report.setRequesterKey("TOMVERAL");
        checks.expect(report.execute(device) && flag == 1 && back.size() == 1, "one entry, enabled");
        checks.expect(same(back.front().firstIdentifier, "FIRST-ID") && same(back.front().secondIdentifier, "SECOND-I"),
                      "identifiers");
        checks.finish();
    }));
}

TEST_F(AccessControlCommands, TheEmptyKeyIsTriedOnceAfterTheManagementKeyAndNoKeyIsLogged) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        void* controller = StandInHandles::controller();
        // The drive has no management key: the configured key is refused and
        // the empty key accepted.
        ConcreteSCSIDevice device(StandInHandles::child(controller, StandInHandles::PHYSICAL_DRIVE, 0));
        Common::map<unsigned char, Common::string> modes;
        unsigned int generation = 0;
        ReportHostModes probe(&modes, &generation);
        probe.setRequesterKey(accessControlSettings().probeKey);
        checks.expect(!probe.execute(device), "the probe key is refused");
        checks.expect(executeWithManagementKey(probe, device) && modes.size() == 3, "second try with the empty key");
        checks.finish();
    }));
    const auto lines = logged("control");
    int reports = 0;
    for (const auto& line : lines)
        if (line.at("cdb").rfind("8618", 0) == 0) {
            ++reports;
            EXPECT_EQ(line.at("cdb").substr(4, 16), std::string(16, '*'));
        }
    EXPECT_EQ(reports, 3);
    const std::string log = StandInTest::readFile(this->log());
    EXPECT_EQ(log.find(MANAGEMENT_KEY_HEX), std::string::npos);
    EXPECT_EQ(log.find("4855544554"), std::string::npos) << PROBE_KEY_HEX;
    EXPECT_EQ(log.find("TOMVERAL"), std::string::npos);
    EXPECT_EQ(log.find("HUTETNJU"), std::string::npos);
}

TEST_F(AccessControlCommands, EveryCommandPlacesAnEmptyKeyAsEightZeroBytes) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(StandInHandles::child(StandInHandles::controller(), StandInHandles::PHYSICAL_DRIVE, 0));
        Common::list<AccessControlEntry> aces;
        unsigned int generation = 0;
        SSP2ReportACL report(&aces, &generation);
        checks.expect(report.execute(device), "empty key matches a device without a key");
        SSP2ManageACL manage(&aces, Common::string(), generation);
        checks.expect(manage.execute(device), "empty key in the parameter data");
        SSP2DisableACL disable;
        checks.expect(disable.execute(device), "disable with the empty key");
        checks.finish();
    }));
}

TEST_F(AccessControlCommands, ListsAreCappedAtTheirLayoutLimits) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(StandInHandles::child(StandInHandles::controller(), StandInHandles::PHYSICAL_DRIVE, 0));
        Common::list<HostAttributeEntry> attributes(130);
        for (auto& entry : attributes) entry.recordType = 9;
        MaintainHostAttributes maintain(&attributes, Common::string(), 1);
        checks.expect(maintain.execute(device), "130 records sent");
        Common::list<HostAttributeEntry> back;
        unsigned int generation = 0;
        ReportHostAttributes report(&back, &generation);
        checks.expect(report.execute(device) && back.size() == 127, "at most 127 records read");
        checks.expect(back.back().recordType == 9, "the records sent are the first 127");
        Common::list<AccessControlEntry> aces(100);
        SSP2ManageACL manage(&aces, Common::string(), 1);
        checks.expect(manage.execute(device), "100 entries given");
        Common::list<AccessControlEntry> reported;
        SSP2ReportACL reportAcl(&reported, &generation);
        checks.expect(reportAcl.execute(device) && reported.size() == 91, "91 pages sent and read");
        checks.finish();
    }));
    // 28 + 40 x 130 = 5,228 bytes in both lengths.
    bool maintained = false;
    for (const auto& line : logged("control"))
        if (line.at("cdb") == "87190000000000000000" "0000146C0000") maintained = line.at("dlen") == "5228";
    EXPECT_TRUE(maintained);
}

TEST_F(AccessControlCommands, ReportsAreReadOnlyAsFarAsTheyWereReceived) {
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        StandInTest::ChildChecks checks;
        ConcreteSCSIDevice device(StandInHandles::child(StandInHandles::controller(), StandInHandles::PHYSICAL_DRIVE, 1));
        // A page announcing two descriptors where the report ends after its head.
        Common::list<AccessControlEntry> aces;
        unsigned int generation = 0;
        SSP2ReportACL report(&aces, &generation);
        checks.expect(!report.execute(device) && aces.empty(), "a page past the reported data is rejected");
        checks.expect(generation == 5, "the first pass set the generation");
        // A host-mode report whose length cannot even hold its header.
        Common::map<unsigned char, Common::string> modes;
        ReportHostModes reportModes(&modes, &generation);
        checks.expect(reportModes.execute(device) && modes.empty() && generation == 9, "no records from a length of 2");
        checks.finish();
    }));
}

}  // namespace

}  // namespace access_control_commands_test
