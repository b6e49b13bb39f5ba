#include "payload_fields.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/test_support.h"

namespace payload_fields_test {

using namespace StandIn;

namespace {

struct LayoutCase {
    const char* name;
    const PayloadLayout& (*layout)();
    std::uint32_t size;
};

const LayoutCase kLayouts[] = {
    {"IDENTIFY_CONTROLLER", identifyControllerLayout, 512},
    {"CONTROLLER_PARAMETERS", controllerParametersLayout, 512},
    {"REDUNDANT_CONTROLLER_PARAMETERS", redundantParametersLayout, 512},
    {"SUBSYSTEM_PARAMETERS", subsystemParametersLayout, 1600},
    {"LOGICAL_DRIVE_CONFIG", logicalDriveConfigLayout, 512},
    {"IDENTIFY_LOGICAL_DRIVE", identifyLogicalDriveLayout, 512},
    {"host_device_info", hostDeviceInfoLayout, 624},
    {"fibre_device_info", fibreDeviceInfoLayout, 24},
    {"remote_device_info", remoteDeviceInfoLayout, 76},
    {"logical_drive_record", logicalDriveRecordLayout, 328},
    {"driver_capability", driverCapabilityLayout, 12},
    {"object_number", objectNumberLayout, 4},
    {"csmi_device_record", csmiDeviceRecordLayout, 20},
};

// Offsets and widths read off the layout tables by hand, including the
// unaligned members that a naive structure would misplace.
struct MemberCase {
    const PayloadLayout& (*layout)();
    const char* member;
    std::uint32_t offset;
    std::uint32_t width;
};

const MemberCase kMembers[] = {
    {identifyControllerLayout, "dwConfigurationSignature", 1, 4},
    {identifyControllerLayout, "dwNonDiskMap", 31, 4},
    {identifyControllerLayout, "dwMaximumBlocks", 45, 4},
    {identifyControllerLayout, "wTotalAvailableMemorySize", 143, 2},
    {identifyControllerLayout, "wMaximumLogicalDevicesSupported", 152, 2},
    {identifyControllerLayout, "wMaximumPhysicalDevicesSupported", 156, 2},
    {identifyControllerLayout, "dwTotalStructureLength", 196, 4},
    {identifyControllerLayout, "sProductID", 208, 16},
    {identifyControllerLayout, "dwExtraControllerFlags", 284, 4},
    {controllerParametersLayout, "wParityStripes", 3, 2},
    {controllerParametersLayout, "sAccessID", 140, 16},
    {controllerParametersLayout, "sPrimaryBootLUN", 156, 16},
    {redundantParametersLayout, "bSlotControlFlags", 8, 1},
    {redundantParametersLayout, "dwTotalStructureLength", 140, 4},
    {subsystemParametersLayout, "sChassisSerialNumber", 4, 32},
    {subsystemParametersLayout, "sControllerSerialNumber", 44, 32},
    {subsystemParametersLayout, "internalPortInfo", 496, 96},
    {subsystemParametersLayout, "additionalExternalPortInfo", 964, 256},
    {subsystemParametersLayout, "dwTotalStructureLength", 704, 4},
    {logicalDriveConfigLayout, "logicalDriveParamTable", 30, 16},
    {logicalDriveConfigLayout, "dwDriveAssignmentMap", 46, 4},
    {logicalDriveConfigLayout, "dwTotalStructureLength", 256, 4},
    {logicalDriveConfigLayout, "qwExtendedBlocksPerDrive", 242, 8},
    {identifyLogicalDriveLayout, "bPage83Identifier", 102, 16},
    {hostDeviceInfoLayout, "pci_subsystem_id", 28, 4},
    {hostDeviceInfoLayout, "blade_slot", 616, 2},
    {remoteDeviceInfoLayout, "product_id", 11, 16},
    {logicalDriveRecordLayout, "remote", 66, 1},
    {csmiDeviceRecordLayout, "attached_sas_address", 11, 8},
};

TEST(PayloadLayout, MembersStayInsideTheirRecordAndNeverOverlap) {
    for (const auto& entry : kLayouts) {
        SCOPED_TRACE(entry.name);
        const PayloadLayout& layout = entry.layout();
        EXPECT_EQ(layout.size, entry.size);
        std::vector<int> owner(layout.size, -1);
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            const auto& field = layout.fields[i];
            ASSERT_LE(field.offset + field.width, layout.size) << field.name;
            for (std::uint32_t b = field.offset; b < field.offset + field.width; ++b) {
                EXPECT_EQ(owner[b], -1) << field.name << " overlaps at byte " << b;
                owner[b] = static_cast<int>(i);
            }
        }
    }
}

TEST(PayloadLayout, MembersLieAtTheirCatalogueOffsets) {
    for (const auto& entry : kMembers) {
        SCOPED_TRACE(entry.member);
        const PayloadField* field = findField(entry.layout(), entry.member);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->offset, entry.offset);
        EXPECT_EQ(field->width, entry.width);
    }
}

TEST(PayloadFields, WriteLittleEndianNumbersTextsAndBytesAtTheirOffsets) {
    std::vector<std::uint8_t> payload(512, 0);
    writeFields(identifyControllerLayout(),
                {{"dwConfigurationSignature", "0x11223344"},
                 {"wTotalAvailableMemorySize", 4096},
                 {"sProductID", "KR840"},
                 {"pbBigDrivePresentMap", "01 80"}},
                payload.data());
    EXPECT_EQ(StandInTest::get(payload.data(), 1, 4), 0x11223344u);
    EXPECT_EQ(payload[1], 0x44);  // least significant byte first
    EXPECT_EQ(StandInTest::get(payload.data(), 143, 2), 4096u);
    EXPECT_EQ(StandInTest::text(payload.data(), 208, 16), "KR840");
    EXPECT_EQ(payload[208 + 5], 0);  // texts are padded with NUL
    EXPECT_EQ(payload[54], 0x01);
    EXPECT_EQ(payload[55], 0x80);
}

TEST(PayloadFields, ReadGivesBackWhatWasWritten) {
    const Json members = {{"sAccessID", "ACCESS-1"},
                          {"wParityStripes", 7},
                          {"dwMaxCoalesceDelay", 1000},
                          {"sZELTPassword", {{"hex", "01FF0000"}}}};
    std::vector<std::uint8_t> payload(512, 0);
    writeFields(controllerParametersLayout(), members, payload.data());
    const Json read = readFields(controllerParametersLayout(), payload.data());
    for (const auto& [name, value] : members.items()) EXPECT_EQ(read[name], value) << name;
    std::vector<std::uint8_t> again(512, 0);
    writeFields(controllerParametersLayout(), read, again.data());
    EXPECT_EQ(again, payload);
}

TEST(PayloadFields, RejectMembersThatDoNotFit) {
    struct Case {
        const char* name;
        Json members;
    };
    const Case cases[] = {
        {"unknown member", {{"sNoSuchMember", 1}}},
        {"number too large", {{"bLEDFlag", 256}}},
        {"text too long", {{"sAccessID", "SEVENTEEN-LETTERS"}}},
        {"not hexadecimal", {{"sZELTPassword", {{"hex", "0G"}}}}},
        {"negative", {{"wQueueDepth", -1}}},
    };
    std::vector<std::uint8_t> payload(512, 0);
    for (const auto& entry : cases)
        EXPECT_THROW(writeFields(controllerParametersLayout(), entry.members, payload.data()), FixtureError)
            << entry.name;
}

}  // namespace

}  // namespace payload_fields_test
