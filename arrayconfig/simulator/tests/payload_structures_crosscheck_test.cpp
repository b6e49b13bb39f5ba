// The stand-in's own payload layout tables against the program's payload
// structures. The two were written apart; a member at a different offset or
// of a different width on either side fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/payload_compiled_layouts.h"
#include "payload_fields.h"

namespace payload_structures_crosscheck_test {

namespace {

const PayloadTest::CompiledMember* programMember(const char* structure, const char* member)
{
    for (const PayloadTest::CompiledMember& m : PayloadTest::kCompiledMembers)
        if (std::strcmp(m.structure, structure) == 0 && std::strcmp(m.member, member) == 0) return &m;
    return nullptr;
}

const PayloadTest::CompiledStructure* programStructure(const char* structure)
{
    for (const PayloadTest::CompiledStructure& s : PayloadTest::kCompiledStructures)
        if (std::strcmp(s.structure, structure) == 0) return &s;
    return nullptr;
}

// Records nested in a payload whose members the stand-in may name directly,
// as if they belonged to the payload.
struct NestedRecord {
    const char* structure;
    const char* member;
    const char* record;
};
const NestedRecord kNestedRecords[] = {
    {"SENSE_DEFERRED_UPDATE_STATUS", "DDFFStatus", "DDFF_STATUS"},
    {"SENSE_DEFERRED_UPDATE_STATUS", "DDFFREquest", "DDFF_REQUEST"},
    {"LOGICAL_DRIVE_CONFIG", "logicalDriveParamTable", "DRIVE_PARAM_TABLE"},
    {"IDENTIFY_LOGICAL_DRIVE", "logicalDriveParamTable", "DRIVE_PARAM_TABLE"},
    {"SENSE_BUS_PARAMETERS", "boxInquiryData", "BOX_INQUIRY_DATA"},
    {"SENSE_BUS_PARAMETERS", "alarmData", "ALARM_STRUCTURE"},
    {"EXTERNAL_BOX_PARAMETERS", "boxInquiryData", "BOX_INQUIRY_DATA"},
    {"PASS_THROUGH_SPECIAL_INQUIRY", "standardInquiryResponse", "SCSI_STANDARD_INQUIRY_DATA"},
    {"PASS_THROUGH_SPECIAL_INQUIRY", "deviceInformationResponse", "SCSI_DEVICE_INFORMATION"},
    {"PASS_THROUGH_SPECIAL_INQUIRY", "korrinInquiryResponse", "SCSI_KORRIN_INQUIRY_DATA"},
};

// Where the program puts a member the stand-in names: a direct member, or else
// a member of a nested record; among nested candidates of one name the one at
// the stand-in's offset, if any.
PayloadTest::CompiledMember locate(const char* structure, const StandIn::PayloadField& field, bool& found)
{
    found = true;
    if (const PayloadTest::CompiledMember* direct = programMember(structure, field.name)) return *direct;
    PayloadTest::CompiledMember first{};
    found = false;
    for (const NestedRecord& nested : kNestedRecords) {
        if (std::strcmp(nested.structure, structure) != 0) continue;
        const PayloadTest::CompiledMember* outer = programMember(structure, nested.member);
        const PayloadTest::CompiledMember* inner = programMember(nested.record, field.name);
        if (!outer || !inner) continue;
        const PayloadTest::CompiledMember candidate{structure, field.name, outer->offset + inner->offset, inner->size};
        if (candidate.offset == field.offset) return candidate;
        if (!found) first = candidate;
        found = true;
    }
    return first;
}

TEST(PayloadStructuresCrossCheck, StandInLayoutsAgreeWithTheProgramStructures)
{
    const StandIn::PayloadLayout* layouts[] = {
        &StandIn::identifyControllerLayout(), &StandIn::controllerParametersLayout(),
        &StandIn::redundantParametersLayout(), &StandIn::subsystemParametersLayout(),
        &StandIn::logicalDriveConfigLayout(), &StandIn::identifyLogicalDriveLayout(),
        &StandIn::expansionAbilityLayout(), &StandIn::externalBoxParametersLayout(),
        &StandIn::busParametersLayout(), &StandIn::mnpStatusLayout(), &StandIn::mnpDelayLayout(),
        &StandIn::mnpStatisticsLayout(), &StandIn::surfaceStatusLayout(), &StandIn::surfaceDelayLayout(),
        &StandIn::cacheConfigStatusLayout(), &StandIn::flushDisableCacheLayout(), &StandIn::luCacheCreateLayout(),
        &StandIn::luCacheStatsLayout(), &StandIn::luCacheRamInfoLayout(), &StandIn::lockManagementLayout(),
        &StandIn::deferredUpdateStatusLayout(), &StandIn::physicalDriveStatusLayout(),
        &StandIn::specialInquiryLayout(), &StandIn::maintenanceLayout(), &StandIn::eraseStateLayout(),
        &StandIn::reorderLogicalDrivesLayout(), &StandIn::logicalDriveStatusLayout(),
        &StandIn::labelLogicalDriveLayout(), &StandIn::mirrorDrivePairInfoLayout(),
    };
    for (const StandIn::PayloadLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        const PayloadTest::CompiledStructure* structure = programStructure(layout->name);
        ASSERT_NE(structure, nullptr);
        EXPECT_EQ(layout->size, structure->size);
        EXPECT_FALSE(layout->fields.empty());
        for (const StandIn::PayloadField& field : layout->fields) {
            bool found = false;
            const PayloadTest::CompiledMember member = locate(layout->name, field, found);
            ASSERT_TRUE(found) << field.name;
            EXPECT_EQ(field.offset, member.offset) << field.name;
            EXPECT_EQ(field.width, member.size) << field.name;
        }
    }
}

}  // namespace

}  // namespace payload_structures_crosscheck_test
