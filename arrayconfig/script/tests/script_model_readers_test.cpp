/*
 * Checks the functions that read texts, numbers and linked devices out of a device tree for the
 * script model. Each test builds a small tree with the helpers of script_model_devices.h, calls
 * one reader or a group of related ones, and compares the text or the device order it gives. Many
 * cases cover what is missing: an empty pointer, an absent attribute or a text without a number,
 * where the readers answer with a fixed text, an empty text or false. Display texts depend on a
 * formatter shared by the whole process, so tests that need one install it through a scoped
 * DisplayTexts object.
 */
#include "script/script_model_readers.h"

#include <gtest/gtest.h>

#include <climits>

#include "script/tests/script_model_devices.h"

namespace script_model_readers_test {

namespace {

using namespace ScriptModelTest;
using namespace ScriptModel;

TEST(ScriptModelReadersTest, DriveIds)
{
    struct Case {
        const char* name;
        Attributes attributes;
        const char* id;
    };
    // Box and bay win over the SCSI bus when both are present. The bus is counted from one in the
    // id, so bus 0 with id 3 gives 1:3, while the SCSI id itself is left as it is. A port without
    // a box keeps the empty place between the colons, giving 1I::4.
    const Case cases[] = {
        {"port_box_bay", {{"ATTR_NAME_PORT", "1I"}, {"ATTR_NAME_BOX", "2"}, {"ATTR_NAME_BAY", "3"}}, "1I:2:3"},
        {"box_bay", {{"ATTR_NAME_BOX", "2"}, {"ATTR_NAME_BAY", "3"}}, "2:3"},
        {"scsi_bus", {{"ATTR_NAME_SCSI_BUS", "0"}, {"ATTR_NAME_SCSI_ID", "3"}}, "1:3"},
        {"box_before_bus", {{"ATTR_NAME_BOX", "2"}, {"ATTR_NAME_BAY", "3"}, {"ATTR_NAME_SCSI_BUS", "0"}}, "2:3"},
        {"unknown_box",
         {{"ATTR_NAME_PORT", "1I"}, {"ATTR_NAME_BOX", "ATTR_VALUE_BOX_UNKNOWN"}, {"ATTR_NAME_BAY", "3"}},
         "1I:Unknown:3"},
        {"all_unknown",
         {{"ATTR_NAME_PORT", "ATTR_VALUE_PORT_UNKNOWN"}, {"ATTR_NAME_BOX", "ATTR_VALUE_BOX_UNKNOWN"},
          {"ATTR_NAME_BAY", "ATTR_VALUE_BAY_UNKNOWN"}},
         "Unknown:Unknown:Unknown"},
        {"port_only", {{"ATTR_NAME_PORT", "1I"}, {"ATTR_NAME_BAY", "4"}}, "1I::4"},
        {"nothing", {}, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDriveId(makeDevice("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", c.attributes)), c.id) << c.name;
    EXPECT_EQ(getDriveId(Ptr()), "Unknown");
}

TEST(ScriptModelReadersTest, NumberTexts)
{
    // Only the number at the front counts, after optional blanks and a sign: " -3x" is read as -3
    // and becomes -2. Text without such a number counts as 0 and becomes 1. A number too large is
    // held at the largest long long, and adding one must not overflow it.
    EXPECT_EQ(incrementNumberText("9"), "10");
    EXPECT_EQ(incrementNumberText(""), "1");
    EXPECT_EQ(incrementNumberText("abc"), "1");
    EXPECT_EQ(incrementNumberText(" -3x"), "-2");
    EXPECT_EQ(incrementNumberText("99999999999999999999999"), std::to_string(LLONG_MAX));

    // The two ends differ. A number too large is first cut to 9223372036854775807 and then lowered
    // to one less, while a number too small is already at the minimum and stays there.
    const std::pair<const char*, const char*> decrements[] = {
        {"1", "0"}, {"0", "-1"}, {"x", "-1"}, {" 12", "11"}, {"-3", "-4"}, {"99999999999999999999", "9223372036854775806"},
        {"-99999999999999999999", "-9223372036854775808"}};
    for (const auto& row : decrements)
        EXPECT_EQ(decrementNumberText(row.first), row.second) << row.first;

    EXPECT_EQ(leadingNumber("42abc"), 42);
    EXPECT_EQ(leadingNumber("x42"), 0);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("99999999999999999999999"), LLONG_MAX);

    EXPECT_EQ(stripRaidValuePrefix("ATTR_VALUE_RAID_1ADM"), "1ADM");
    // One letter short of the prefix gives an empty text, not the text unchanged.
    EXPECT_EQ(stripRaidValuePrefix("ATTR_VALUE_RAI"), "");
    EXPECT_EQ(stripRaidValuePrefix(""), "");
}

TEST(ScriptModelReadersTest, CacheRatioShares)
{
    struct Case {
        const char* value;
        const char* read;
        const char* write;
    };
    // The shares are the numbers at the end of the value, read share first. A value with a single
    // number, such as 50, gives it to both shares; a value without the ratio prefix gives two
    // empty texts.
    const Case cases[] = {
        {"ATTR_VALUE_CACHE_RATIO_25_75", "25", "75"},
        {"ATTR_VALUE_CACHE_RATIO_5_95", "5", "95"},
        {"ATTR_VALUE_CACHE_RATIO_100_0", "100", "0"},
        {"ATTR_VALUE_CACHE_RATIO_50", "50", "50"},
        {"", "", ""},
        {"ATTR_VALUE_CACHE", "", ""},
    };
    for (const Case& c : cases) {
        // Both texts start filled to show that the split overwrites them even when it finds no
        // ratio.
        std::string read = "stale";
        std::string write = "stale";
        splitCacheRatioValue(c.value, read, write);
        EXPECT_EQ(read, c.read) << c.value;
        EXPECT_EQ(write, c.write) << c.value;
    }
}

TEST(ScriptModelReadersTest, AttributeTextsOfAnEmptyPointerLeaveTheTextAlone)
{
    std::string text = "kept";
    EXPECT_FALSE(getAttributeText(Ptr(), "ATTR_NAME_STATUS", text));
    EXPECT_FALSE(getPrivateAttributeText(Ptr(), "ATTR_NAME_STATUS", text));
    EXPECT_FALSE(getAttributeDisplayText(Ptr(), "ATTR_NAME_STATUS", text));
    EXPECT_EQ(text, "kept");

    Ptr device = makeDevice("ATTR_VALUE_TYPE_ARRAY", {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}});
    setPrivate(device, "ATTR_NAME_SECRET", "value");
    // A device that lacks the attribute clears the text, unlike the empty pointer above, so a
    // caller cannot rely on its old text surviving a false result.
    EXPECT_FALSE(getAttributeText(device, "ATTR_NAME_ABSENT", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(getPrivateAttributeText(device, "ATTR_NAME_SECRET", text));
    EXPECT_EQ(text, "value");
    {
        // The table lasts only for this block. Its destructor removes the formatter, and the same
        // call after the block shows the stored value again.
        DisplayTexts texts({{"ATTR_VALUE_STATUS_OK", "OK"}});
        EXPECT_TRUE(getAttributeDisplayText(device, "ATTR_NAME_STATUS", text));
        EXPECT_EQ(text, "OK");
    }
    EXPECT_TRUE(getAttributeDisplayText(device, "ATTR_NAME_STATUS", text));
    EXPECT_EQ(text, "ATTR_VALUE_STATUS_OK");
}

// Plain pointers make the order easy to compare. They own nothing and stay valid only while the
// test holds its devices.
std::vector<Core::Device*> raw(const Common::list<Ptr>& devices)
{
    std::vector<Core::Device*> pointers;
    for (const Ptr& device : devices)
        pointers.push_back(device.get());
    return pointers;
}

TEST(ScriptModelReadersTest, CollectAssociationsFollowsDriveLinksThenChildren)
{
    Ptr top = makeDevice("");
    Ptr controller = addChild(top, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER");
    Ptr array = addChild(controller, "ATTR_VALUE_TYPE_ARRAY");
    Ptr data = addChild(controller, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE");
    Ptr spare = addChild(controller, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE");
    Ptr unassigned = addChild(controller, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE");
    Ptr logical = addChild(array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE");
    associate(array, "ASSOCIATION_SPARE_DRIVE", {spare});
    associate(array, "ASSOCIATION_DATA_DRIVE", {data});
    // An association of another name adds nothing: unassigned is missing from the array's result
    // below.
    associate(array, "ASSOCIATION_OTHER", {unassigned});
    associate(controller, "ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", {unassigned});
    associate(controller, "ASSOCIATION_DATA_DRIVE", {data});  // not a controller's link

    EXPECT_EQ(raw(collectAssociations(array)), (std::vector<Core::Device*>{spare.get(), data.get(), logical.get()}));
    // The unassigned drive comes twice, first through the controller's link and then as a child,
    // because duplicates are kept. The logical drive is a grandchild and is left out.
    EXPECT_EQ(raw(collectAssociations(controller)),
              (std::vector<Core::Device*>{unassigned.get(), array.get(), data.get(), spare.get(), unassigned.get()}));
}

TEST(ScriptModelReadersTest, LogicalDriveNumberById)
{
    Ptr top = makeDevice("");
    Ptr controller = addChild(top, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER");
    Ptr array = addChild(controller, "ATTR_VALUE_TYPE_ARRAY");
    addChild(array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE",
             {{"ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "42AB"}, {"ATTR_NAME_DRIVE_NUMBER", "3"}});
    // The same identifier on a second drive shows which one is taken. Stored numbers count from
    // zero and the answer from one, so the first drive's 3 is returned as 4.
    addChild(array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE",
             {{"ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "42AB"}, {"ATTR_NAME_DRIVE_NUMBER", "7"}});
    addChild(array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE",
             {{"ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "0AB"}, {"ATTR_NAME_DRIVE_NUMBER", "1"}});
    addChild(array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE",
             {{"ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "C0FFEE"}, {"ATTR_NAME_DRIVE_NUMBER", "0"}});
    EXPECT_EQ(getLogicalDriveNumberById(controller, "42AB"), "4");  // the first in search order
    // An identifier that matches no drive gives an empty text, which differs from the "1" of a
    // drive stored as number 0.
    EXPECT_EQ(getLogicalDriveNumberById(controller, "43"), "");
    // Identifiers that begin with a 0 or a letter name drives as well.
    EXPECT_EQ(getLogicalDriveNumberById(controller, "0AB"), "2");
    EXPECT_EQ(getLogicalDriveNumberById(controller, "C0FFEE"), "1");
    EXPECT_EQ(getLogicalDriveNumberById(controller, ""), "");
    EXPECT_EQ(getLogicalDriveNumberById(Ptr(), "42AB"), "");
}

TEST(ScriptModelReadersTest, AssociatedDriveTexts)
{
    DisplayTexts texts({{"ATTR_VALUE_INTERFACE_SATA", "SATA"}});
    Ptr array = makeDevice("ATTR_VALUE_TYPE_ARRAY");
    // Without a size or an interface the detailed text still keeps its form, as "(0 MB, )".
    Ptr plain = makeDevice("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", {{"ATTR_NAME_BOX", "1"}, {"ATTR_NAME_BAY", "1"}});
    // At 512 bytes a block, 1953125 blocks make 1,000,000,000 bytes, shown as 1.0 GB. The failing
    // status adds its words after the bracket.
    Ptr failing = makeDevice("ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
                             {{"ATTR_NAME_BOX", "1"}, {"ATTR_NAME_BAY", "2"}, {"ATTR_NAME_TOTAL_BLOCKS", "1953125"},
                              {"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SATA"},
                              {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_PREDICTIVE_FAILURE"}});
    associate(array, "ASSOCIATION_DATA_DRIVE", {plain, failing});
    EXPECT_EQ(getAssociatedDriveIds(array, "ASSOCIATION_DATA_DRIVE", false), (std::vector<std::string>{"1:1", "1:2"}));
    EXPECT_EQ(getAssociatedDriveIds(array, "ASSOCIATION_DATA_DRIVE", true),
              (std::vector<std::string>{"1:1 (0 MB, )", "1:2 (1.0 GB, SATA) Predictive Fail State"}));
    EXPECT_TRUE(getAssociatedDriveIds(array, "ASSOCIATION_SPARE_DRIVE", true).empty());
    // The first drive has no interface, so the answer has to come from the second.
    EXPECT_EQ(getAssociatedDriveInterface(array, "ASSOCIATION_DATA_DRIVE"), "SATA");
    EXPECT_EQ(getAssociatedDriveInterface(array, "ASSOCIATION_SPARE_DRIVE"), "");
}

}  // namespace

}  // namespace script_model_readers_test
