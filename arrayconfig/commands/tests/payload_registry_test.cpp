// The payload catalogue and its read interface: what initialisation
// registers, lookups through StructureView, and the byte-list formatter.
#include "commands/payload_registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace payload_registry_test {

namespace {

std::string text(const Common::string& s) { return std::string(s.c_str(), s.length()); }

class PayloadCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Interface::CommandMod::initialize(false); }
};

TEST_F(PayloadCatalogue, HoldsEveryStructureOnceFromFirstToLast)
{
    // A second initialisation must not append a second copy.
    Interface::CommandMod::initialize(false);
    EXPECT_EQ(structureInstanceCount, 73u);
    EXPECT_EQ(memberInstanceCount, 1178u);
    EXPECT_STREQ(structureInstances[0].name, "NO_PAYLOAD");
    EXPECT_EQ(structureInstances[0].size, 512u);
    EXPECT_STREQ(structureInstances[72].name, "PMS_PHYSICAL_DATA");
    EXPECT_EQ(structureInstances[72].size, 52u);
    EXPECT_FALSE(Interface::CommandMod::isProfilingEnabled());
}

struct MemberInfoRow {
    const char* structure;
    const char* member;
    std::size_t offset;
    std::size_t size;
    const char* storedType;  // as registered, after the "BV_" rule
    const char* reportedType;
    bool isStructure;
};

const MemberInfoRow kMemberInfo[] = {
    {"IDENTIFY_CONTROLLER", "dwConfigurationSignature", 1, 4, "DWORD", "[unknown]", false},
    {"IDENTIFY_CONTROLLER", "pbBigDrivePresentMap", 54, 16, "BYTE []", "[unknown]", false},
    {"IDENTIFY_CONTROLLER", "cMarketingRevision", 40, 1, "char", "[unknown]", false},
    {"IDENTIFY_CONTROLLER", "sRAMFirmwareRev", 5, 4, "char []", "[unknown]", false},
    {"IDENTIFY_CONTROLLER", "reserved2", 237, 1, "RESERVED", "[unknown]", false},
    {"IDENTIFY_CONTROLLER", "bAccessModuleStatus", 116, 1, "BYTE", "[unknown]", false},
    {"LOGICAL_DRIVE_CONFIG", "reserved1", 27, 1, "RESERVED []", "[unknown]", false},
    {"LOGICAL_DRIVE_CONFIG", "logicalDriveParamTable", 30, 16, "DRIVE_PARAM_TABLE", "DRIVE_PARAM_TABLE", true},
    {"SUBSYSTEM_PARAMETERS", "internalPortInfo", 496, 96, "PHYSICAL_PORT_INFO []", "PHYSICAL_PORT_INFO []", true},
    {"SUBSYSTEM_PARAMETERS", "bNodeName", 420, 8, "char []", "[unknown]", false},
    {"SUBSYSTEM_PARAMETERS", "sHBAFirmwareRev", 1224, 16, "BYTE []", "[unknown]", false},
    {"ERASE_STATE", "wOffsetToPhysicalDriveEraseState", 0, 4, "DWORD", "[unknown]", false},
    {"CACHE_CONFIG_STATUS", "reserved2", 231, 1, "BYTE", "[unknown]", false},
    {"LU_CACHE_STATS", "reserved1", 108, 404, "BYTE []", "[unknown]", false},
    {"PASS_THROUGH_SPECIAL_INQUIRY", "korrinInquiryResponse", 546, 256, "SCSI_KORRIN_INQUIRY_DATA",
     "SCSI_KORRIN_INQUIRY_DATA", true},
    // Named but not registered, so not a structure to the catalogue.
    {"SCSI_STANDARD_INQUIRY_DATA", "deviceInfo", 0, 8, "SCSI_DEVICE_INFO", "[unknown]", false},
    {"VOLUME_PROFILE_DATA_TOTAL", "dwStartDate", 24360, 4, "DWORD", "[unknown]", false},
    {"PMS_RECORD", "dwFixedFieldsLength", 88, 4, "DWORD", "[unknown]", false},
    {"LOCAL_NVRAM_GEN4", "wChecksum2", 8190, 2, "WORD", "[unknown]", false},
    {"SENSE_MNP_STATISTICS", "wDRQTimeOuts", 150, 2, "WORD", "[unknown]", false},
    {"SENSE_MNP_THRESHOLDS", "wDRQTimeouts", 56, 2, "WORD", "[unknown]", false},
};

TEST_F(PayloadCatalogue, ReportsMembersByName)
{
    for (const MemberInfoRow& row : kMemberInfo) {
        SCOPED_TRACE(std::string(row.structure) + "." + row.member);
        std::vector<unsigned char> buffer(64 * 1024);
        StructureView view(row.structure, buffer.data());
        ASSERT_TRUE(view.found());
        Common::string type("untouched");
        std::size_t size = 0, offset = 0;
        bool isStructure = !row.isStructure;
        ASSERT_TRUE(view.getMemberInfo(row.member, type, size, offset, isStructure));
        EXPECT_EQ(offset, row.offset);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(text(type), row.reportedType);
        EXPECT_EQ(isStructure, row.isStructure);

        const MemberInstance* entry = nullptr;
        for (std::uint64_t i = 0; i < memberInstanceCount && !entry; ++i)
            if (structureInstances[memberInstances[i].structureIndex].name == std::string(row.structure) &&
                memberInstances[i].name == std::string(row.member))
                entry = &memberInstances[i];
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->type, row.storedType);
    }
}

TEST_F(PayloadCatalogue, ViewSizesAndMemberOrder)
{
    unsigned char buffer[16] = {};
    StructureView table("DRIVE_PARAM_TABLE", buffer);
    EXPECT_EQ(table.size(), 16u);
    std::vector<std::string> names;
    for (const char* name : table.memberNames()) names.emplace_back(name);
    const std::vector<std::string> expected = {"wMaxCylinders", "bMaxHeads", "bTranslationSignature",
                                               "bPhysSectorsPerTrack", "wPreCompCylinder", "bMaxECCBurst",
                                               "bDriveControl", "wMaxPhysicalCylinders", "bMaxPhysicalHeads",
                                               "wLandingZone", "bSectorsPerTrack", "bChecksum"};
    EXPECT_EQ(names, expected);

    // The undescribed byte 115 of the identity is not a member.
    std::vector<unsigned char> identity(512);
    StructureView view("IDENTIFY_CONTROLLER", identity.data());
    std::size_t count = 0;
    for (const char* name : view.memberNames()) {
        (void)name;
        ++count;
    }
    EXPECT_EQ(count, 91u);
}

TEST_F(PayloadCatalogue, UnknownNamesFindNothingAndChangeNothing)
{
    unsigned char buffer[512];
    std::memset(buffer, 0xAB, sizeof buffer);
    StructureView view("IDENTIFY_CONTROLLER", buffer);
    Common::string type("kept");
    std::size_t size = 7, offset = 9;
    bool isStructure = true;
    EXPECT_FALSE(view.getMemberInfo("noSuchMember", type, size, offset, isStructure));
    EXPECT_EQ(text(type), "kept");
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(offset, 9u);
    EXPECT_TRUE(isStructure);
    EXPECT_EQ(text(view.getMemberText("noSuchMember")), "");
    EXPECT_FALSE(view.setMemberText("noSuchMember", Common::string("0x00")));
    for (unsigned char b : buffer) ASSERT_EQ(b, 0xAB);

    StructureView missing("NO_SUCH_STRUCTURE", buffer);
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_TRUE(missing.memberNames().empty());
    EXPECT_EQ(text(missing.getMemberText("EMPTY")), "");
}

TEST_F(PayloadCatalogue, MemberTextIsTheByteListOfTheMemberBytes)
{
    std::vector<unsigned char> buffer(512);
    const unsigned char signature[] = {0x78, 0x56, 0x34, 0x12};
    std::memcpy(buffer.data() + 1, signature, sizeof signature);
    StructureView view("IDENTIFY_CONTROLLER", buffer.data());
    EXPECT_EQ(text(view.getMemberText("dwConfigurationSignature")), "0x78 0x56 0x34 0x12");
    EXPECT_EQ(text(view.getMemberText("bConfiguredLogicalDrives")), "0x00");

    ASSERT_TRUE(view.setMemberText("sRAMFirmwareRev", Common::string("0x31 0x2E 0x30 0x32")));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data() + 5), 4), "1.02");
    EXPECT_EQ(buffer[9], 0);
}

// The formatter against bytes and texts worked out by hand.
struct ToTextRow {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* text;
};

TEST(ByteListFormatter, WritesUpperCaseHexadecimalWords)
{
    const ToTextRow rows[] = {
        {"three bytes", {0x00, 0x1F, 0xA0}, "0x00 0x1F 0xA0"},
        {"one byte", {0xFF}, "0xFF"},
        {"no bytes", {}, ""},
    };
    HexTypeProxy proxy(Common::string("[unknown]"));
    for (const ToTextRow& row : rows) {
        Common::string out("stale");
        proxy.toString(row.bytes.data(), row.bytes.size(), out);
        EXPECT_EQ(text(out), row.text) << row.name;
    }
}

struct FromTextRow {
    const char* name;
    const char* text;
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
};

TEST(ByteListFormatter, ReadsWordsIntoBytes)
{
    const FromTextRow rows[] = {
        {"prefixes of either case", "0x00 0x1f 0XA0", {9, 9, 9}, {0x00, 0x1F, 0xA0}},
        {"fewer words than bytes", "0x00 0x1f 0XA0", {9, 9, 9, 9}, {0x00, 0x1F, 0xA0, 9}},
        {"bare two digits", "1f", {0}, {0x1F}},
        {"one digit", "F", {0}, {0x0F}},
        {"odd word with prefix", "0x5", {9}, {0x00}},
        {"even word with prefix", "0x05", {9}, {0x05}},
        {"extra blanks", "  0x01   0x02 ", {9, 9}, {0x01, 0x02}},
        {"further characters ignored", "0x1234", {9}, {0x12}},
        {"empty text", "", {7, 8}, {7, 8}},
        {"more words than bytes", "0x01 0x02 0x03", {9}, {0x01}},
    };
    HexTypeProxy proxy(Common::string("[unknown]"));
    for (const FromTextRow& row : rows) {
        std::vector<unsigned char> bytes = row.before;
        proxy.fromString(bytes.data(), bytes.size(), Common::string(row.text));
        EXPECT_EQ(bytes, row.after) << row.name;
    }
}

TEST(ByteListFormatter, TextRoundTripsEveryByteValue)
{
    std::array<unsigned char, 256> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    HexTypeProxy proxy(Common::string("[unknown]"));
    Common::string out;
    proxy.toString(bytes.data(), bytes.size(), out);
    std::array<unsigned char, 256> back{};
    proxy.fromString(back.data(), back.size(), out);
    EXPECT_EQ(back, bytes);
}

class NamedProxy : public HexTypeProxy {
public:
    using HexTypeProxy::HexTypeProxy;
};

// The factory and the registration primitives change process-wide tables, so
// each scenario runs in a child of its own.
[[noreturn]] void factoryKeepsTheFirstProxyOfANameScenario()
{
    Interface::CommandMod::initialize(false);
    bool ok = TypeProxyFactory::getTypeProxy(Common::string("DWORD")).isNull();
    Common::shared_ptr<TypeProxy> first(new NamedProxy(Common::string("DWORD")));
    Common::shared_ptr<TypeProxy> second(new NamedProxy(Common::string("DWORD")));
    TypeProxyFactory::registerTypeProxy(first);
    TypeProxyFactory::registerTypeProxy(second);
    ok = ok && TypeProxyFactory::getTypeProxy(Common::string("DWORD")).get() == first.get();
    ok = ok && TypeProxyFactory::getTypeProxy(Common::string("DWOR")).isNull();
    // With a formatter for DWORD a DWORD member reports its own type.
    unsigned char buffer[512] = {};
    StructureView view("IDENTIFY_CONTROLLER", buffer);
    Common::string type;
    std::size_t size = 0, offset = 0;
    bool isStructure = true;
    ok = ok && view.getMemberInfo("dwBoardID", type, size, offset, isStructure);
    ok = ok && type == "DWORD" && !isStructure && offset == 26 && size == 4;
    std::exit(ok ? 0 : 1);
}

TEST(PayloadRegistryDeathTest, FactoryKeepsTheFirstProxyOfAName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(factoryKeepsTheFirstProxyOfANameScenario(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void registrationPrimitivesScenario()
{
    bool ok = structureInstanceCount == 0;
    addStructureDescription("FIRST");
    addStructureDescription("FIRST");  // a duplicate: lookups find the first
    addMemberDescription("FIRST", "wValue", 0, 2, "BV_WORD");
    addMemberDescription("FIRST", "pbBytes", 2, 6, "BV_BYTE []");
    addMemberDescription("FIRST", "sText", 8, 4, "char []");
    addMemberDescription("MISSING", "dropped", 0, 1, "BV_BYTE");
    setStructureSize("FIRST", 12);
    setStructureSize("MISSING", 99);
    ok = ok && structureInstanceCount == 2 && memberInstanceCount == 3;
    ok = ok && structureInstances[0].size == 12 && structureInstances[1].size == 0;
    ok = ok && std::strcmp(memberInstances[0].type, "WORD") == 0;
    ok = ok && std::strcmp(memberInstances[1].type, "BYTE []") == 0;
    ok = ok && std::strcmp(memberInstances[2].type, "char []") == 0;
    ok = ok && memberInstances[1].structureIndex == 0 && memberInstances[1].offset == 2;
    // A name of 64 characters or more keeps its first 64 and no terminator.
    const std::string longName(70, 'N');
    addStructureDescription(longName.c_str());
    ok = ok && std::memcmp(structureInstances[2].name, longName.data(), kPayloadNameCapacity) == 0;
    ok = ok && findStructureInstance(longName.c_str()) == 2;
    // The tables stop at their capacity instead of overrunning.
    for (std::size_t i = 0; i < kStructureInstanceCapacity + 10; ++i) addStructureDescription("FILL");
    for (std::size_t i = 0; i < kMemberInstanceCapacity + 10; ++i)
        addMemberDescription("FIRST", "fill", 0, 1, "BV_BYTE");
    ok = ok && structureInstanceCount == kStructureInstanceCapacity;
    ok = ok && memberInstanceCount == kMemberInstanceCapacity;
    std::exit(ok ? 0 : 1);
}

TEST(PayloadRegistryDeathTest, RegistrationPrimitives)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(registrationPrimitivesScenario(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void profilingSwitchFollowsInitialisationScenario()
{
    Interface::CommandMod::initialize(true);
    const bool ok = Interface::CommandMod::isProfilingEnabled() && structureInstanceCount == 73;
    std::exit(ok ? 0 : 1);
}

TEST(PayloadRegistryDeathTest, ProfilingSwitchFollowsInitialisation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(profilingSwitchFollowsInitialisationScenario(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace payload_registry_test
