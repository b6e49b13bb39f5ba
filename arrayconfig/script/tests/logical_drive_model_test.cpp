#include "script/logical_drive_model.h"

#include <gtest/gtest.h>

#include "script/tests/script_model_devices.h"

namespace logical_drive_model_test {

namespace {

using namespace ScriptModelTest;

const char LD[] = "ATTR_VALUE_TYPE_LOGICAL_DRIVE";

// A logical drive below an array below a controller below a top device, as discovery
// arranges them.
struct Tree {
    Ptr top = makeDevice("");
    Ptr controller;
    Ptr array;
    Ptr drive;

    explicit Tree(const Attributes& driveAttributes, const Attributes& controllerAttributes = Attributes(),
                  const char* controllerType = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER")
    {
        controller = addChild(top, controllerType, controllerAttributes);
        array = addChild(controller, "ATTR_VALUE_TYPE_ARRAY");
        drive = addChild(array, LD, driveAttributes);
    }
};

std::string ini(const LogicalDrive& drive)
{
    return printed([&](std::FILE* f) { drive.printIni(f); });
}
std::string xml(const LogicalDrive& drive)
{
    return printed([&](std::FILE* f) { drive.printXml(f); });
}

TEST(LogicalDriveModelTest, DataDriveInBothForms)
{
    DisplayTexts texts({{"ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED", "Enabled"}});
    Tree tree(Attributes{{"ATTR_NAME_USEABLE_BLOCKS", "409600"}, {"ATTR_NAME_STRIPE_SIZE", "512"},
               {"ATTR_NAME_DRIVE_NUMBER", "0"}, {"ATTR_NAME_RAID", "ATTR_VALUE_RAID_5"},
               {"ATTR_NAME_SECTORS", "32"}, {"ATTR_NAME_PARITY_GROUP_COUNT", "2"},
               {"ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE"},
               {"ATTR_NAME_ARRAY_ACCELERATOR", "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"}});
    const LogicalDrive drive(tree.drive);
    EXPECT_EQ(ini(drive),
              "\n; Logical Drive Specifications\nLogicalDrive= 1\nRAID= 5\nNumberOfParityGroups= 2\nSize= 200\n"
              "; SizeBlocks= 409600\nSectors= 32\nStripSize= 256\nCaching= Enabled\n");
    EXPECT_EQ(xml(drive),
              "\t\t<LogicalDrive ID=\"1\">\n\t\t\t<Raid>5</Raid>\n"
              "\t\t\t<NumberOfParityGroups>2</NumberOfParityGroups>\n\t\t\t<Size>200</Size>\n"
              "\t\t\t<!--SizeBlocks= 409600 -->\n\t\t\t<Sectors>32</Sectors>\n\t\t\t<StripeSize>256</StripeSize>\n"
              "\t\t\t<Caching>Enabled</Caching>\n\t\t</LogicalDrive>\n");
}

TEST(LogicalDriveModelTest, SizesNumbersAndRaidTexts)
{
    struct Case {
        const char* name;
        Attributes attributes;
        const char* field;
        std::string LogicalDrive::*member;
        const char* expected;
    };
    const Case cases[] = {
        {"size_mb_truncates", {{"ATTR_NAME_USEABLE_BLOCKS", "4196351"}}, "size", &LogicalDrive::m_sizeMB, "2048"},
        {"size_blocks", {{"ATTR_NAME_USEABLE_BLOCKS", "4194304"}}, "blocks", &LogicalDrive::m_sizeBlocks,
         "4194304"},
        {"no_size_is_zero", {}, "size", &LogicalDrive::m_sizeMB, "0"},
        {"stripe_odd_halves_down", {{"ATTR_NAME_STRIPE_SIZE", "129"}}, "stripe", &LogicalDrive::m_stripSizeKB, "64"},
        {"number_zero_based", {{"ATTR_NAME_DRIVE_NUMBER", "9"}}, "number", &LogicalDrive::m_number, "10"},
        {"number_absent", {}, "number", &LogicalDrive::m_number, "1"},
        {"raid_prefix_removed", {{"ATTR_NAME_RAID", "ATTR_VALUE_RAID_10ADM"}}, "raid", &LogicalDrive::m_raid,
         "10ADM"},
        {"raid_without_prefix", {{"ATTR_NAME_RAID", "RAID_5"}}, "raid", &LogicalDrive::m_raid, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(c.attributes);
        const LogicalDrive drive(tree.drive);
        EXPECT_EQ(drive.*c.member, c.expected) << c.field;
    }
    Tree noRaid(Attributes{{"ATTR_NAME_RAID", "5"}});
    EXPECT_NE(ini(LogicalDrive(noRaid.drive)).find("RAID= \n"), std::string::npos);
}

TEST(LogicalDriveModelTest, HiddenDriveUnderRapidParityInitialization)
{
    Tree tree(Attributes{{"ATTR_NAME_IS_VOLUME_HIDDEN", "ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE"},
               {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_RPI_IN_PROGRESS"}});
    const LogicalDrive drive(tree.drive);
    EXPECT_EQ(ini(drive),
              "\n; Logical Drive Specifications (This drive is hidden from the OS) (This drive is undergoing Rapid "
              "Parity Initialization)\nLogicalDrive= 1\n; RAID= \nSize= 0\n; SizeBlocks= 0\n; Sectors= \n"
              "; StripSize= 0\n");
    EXPECT_EQ(xml(drive),
              "\t\t<LogicalDrive ID=\"1\">\n\t\t\t<!--this LogicalDrive is hidden from the OS-->\n"
              "\t\t\t<!-- Raid  -->\n\t\t\t<Size>0</Size>\n\t\t\t<!--SizeBlocks= 0 -->\n\t\t\t<!-- Sectors  -->\n"
              "\t\t\t<!-- StripeSize 0 -->\n\t\t</LogicalDrive>\n");
}

TEST(LogicalDriveModelTest, CachingLogicalDrive)
{
    Tree tree(Attributes{{"ATTR_NAME_LOGICAL_DRIVE_TYPE", "ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE"},
               {"ATTR_NAME_DRIVE_NUMBER", "3"}, {"ATTR_NAME_PRIMARY_LUN", "1"}, {"ATTR_NAME_RAID", "ATTR_VALUE_RAID_0"},
               {"ATTR_NAME_USEABLE_BLOCKS", "2048"}, {"ATTR_NAME_IS_VOLUME_HIDDEN", "ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE"},
               {"ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE"}});
    const LogicalDrive drive(tree.drive);
    EXPECT_EQ(ini(drive), "\n; Caching Logical Drive Specifications\nCachingLogicalDrive= 4\nCachedLogicalDrive= 2\n"
                          "RAID= 0\nSize= 1\n; SizeBlocks= 2048\n");
    EXPECT_EQ(xml(drive), "\t\t<CachingLogicalDrive ID=\"4\">\n\t\t\t<CachedLogicalDrive>2</CachedLogicalDrive>\n"
                          "\t\t\t<Raid>0</Raid>\n\t\t\t<Size>1</Size>\n\t\t\t<!--SizeBlocks= 2048 -->\n"
                          "\t\t</CachingLogicalDrive>\n");

    Tree withoutLun(Attributes{{"ATTR_NAME_LOGICAL_DRIVE_TYPE", "ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE"}});
    EXPECT_EQ(ini(LogicalDrive(withoutLun.drive)).find("CachedLogicalDrive"), std::string::npos);
}

TEST(LogicalDriveModelTest, CachingWord)
{
    DisplayTexts texts({{"ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED", "Enabled"},
                        {"ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE", "True"},
                        {"ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE", "False"}});
    struct Case {
        const char* name;
        const char* accelerator;  // "" for none
        const char* cacheBoard;   // "" for none
        const char* iniLine;      // "" for none
        const char* xmlLine;
    };
    const Case cases[] = {
        {"io_bypass", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS", "", "Caching= IOBypass\n",
         "\t\t\t<Caching>IOACCEL</Caching>\n"},
        {"controller_cache", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE", "", "Caching= Enabled\n",
         "\t\t\t<Caching>Enabled</Caching>\n"},
        {"all_disabled", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED", "", "Caching= Disabled\n",
         "\t\t\t<Caching>Disabled</Caching>\n"},
        {"ssd_cache_ini_only", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_SSD_CACHE", "", "Caching= Enabled\n", ""},
        {"other_value", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_OTHER", "ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE", "", ""},
        {"board_present", "", "ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE", "Caching= Enabled\n",
         "\t\t\t<Caching>Enabled</Caching>\n"},
        {"board_absent", "", "ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE", "", ""},
        {"no_board_attribute", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes driveAttributes = {{"ATTR_NAME_ARRAY_ACCELERATOR", "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"}};
        if (*c.accelerator != '\0')
            driveAttributes.push_back({"ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR", c.accelerator});
        Attributes controllerAttributes;
        if (*c.cacheBoard != '\0')
            controllerAttributes.push_back({"ATTR_NAME_CACHE_BOARD_PRESENT", c.cacheBoard});
        Tree tree(driveAttributes, controllerAttributes);
        const LogicalDrive drive(tree.drive);
        const std::string iniText = ini(drive);
        const std::string xmlText = xml(drive);
        const size_t iniAt = iniText.find("Caching=");
        const size_t xmlAt = xmlText.find("<Caching>");
        if (*c.iniLine == '\0')
            EXPECT_EQ(iniAt, std::string::npos);
        else
            EXPECT_EQ(iniText.substr(iniAt), c.iniLine);
        if (*c.xmlLine == '\0')
            EXPECT_EQ(xmlAt, std::string::npos);
        else
            EXPECT_EQ(xmlText.substr(xmlAt - 3, std::string(c.xmlLine).size()), c.xmlLine);
    }
}

TEST(LogicalDriveModelTest, PreferredPathUnderExplicitSubmode)
{
    struct Case {
        const char* name;
        const char* submode;
        bool associated;
        const char* expected;
    };
    const Case cases[] = {
        {"explicit", "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT", true, "1;3"},
        {"implicit", "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT", true, ""},
        {"no_association", "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(Attributes{}, {{"ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE", c.submode}},
                  "ATTR_VALUE_TYPE_STORAGE_SYSTEM");
        Ptr slot0 = addChild(tree.controller, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER", {{"ATTR_NAME_IO_SLOT", "0"}});
        Ptr noSlot = addChild(tree.controller, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER");
        Ptr slot2 = addChild(tree.controller, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER", {{"ATTR_NAME_IO_SLOT", "2"}});
        if (c.associated)
            associate(tree.drive, "ASSOCIATION_PREFERRED_PATH", {slot0, noSlot, slot2});
        const LogicalDrive drive(tree.drive);
        EXPECT_EQ(drive.m_preferredPath, c.expected);
        const bool written = ini(drive).find(std::string("PreferredPath= ") + c.expected + "\n") != std::string::npos;
        EXPECT_EQ(written, *c.expected != '\0');
    }

    // A drive whose parent chain is shorter than two levels has no preferred path.
    Ptr lone = makeDevice(LD);
    Ptr controller = makeDevice("ATTR_VALUE_TYPE_ARRAY_CONTROLLER", {{"ATTR_NAME_IO_SLOT", "0"}});
    associate(lone, "ASSOCIATION_PREFERRED_PATH", {controller});
    EXPECT_EQ(LogicalDrive(lone).m_preferredPath, "");
}

TEST(LogicalDriveModelTest, InitiatorsWithAccess)
{
    Tree tree(Attributes{});
    Ptr a = makeDevice("ATTR_VALUE_TYPE_INITIATOR", {{"ATTR_NAME_INITIATOR_ID", "AAA"}});
    Ptr b = makeDevice("ATTR_VALUE_TYPE_INITIATOR");
    Ptr c = makeDevice("ATTR_VALUE_TYPE_INITIATOR", {{"ATTR_NAME_INITIATOR_ID", "CCC"}});
    associate(tree.drive, "ASSOCIATION_INITIATOR_WITH_ACCESS", {a, b, c});
    const LogicalDrive drive(tree.drive);
    EXPECT_NE(ini(drive).find("SSPAdaptersWithAccess = AAA, , CCC\n"), std::string::npos);
    EXPECT_NE(xml(drive).find("\t\t\t<SSPAdaptersWithAccess>AAA, , CCC</SSPAdaptersWithAccess>\n"),
              std::string::npos);
}

}  // namespace

}  // namespace logical_drive_model_test
