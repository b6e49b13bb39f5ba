// The device readers and small texts that the actioneers share with the
// capture model: cache ratios, file tests, drive lists of arrays and
// controllers.
#include <gtest/gtest.h>

#include "actioneers/tests/harness.h"
#include "script/script_model_readers.h"

namespace attribute_readers_test {

namespace {

using namespace ScriptModel;

TEST(CacheRatioTextTest, SplitAndBuild)
{
    const std::tuple<const char*, const char*, const char*> splits[] = {
        {"ATTR_VALUE_CACHE_RATIO_5_95", "5", "95"},
        {"ATTR_VALUE_CACHE_RATIO_100_0", "100", "0"},
        {"", "", ""},
        {"ATTR_VALUE_CACHE_RATIO_75", "75", "75"},
    };
    for (const auto& row : splits) {
        std::string read = "x";
        std::string write = "x";
        splitCacheRatioValue(std::get<0>(row), read, write);
        EXPECT_EQ(read, std::get<1>(row)) << std::get<0>(row);
        EXPECT_EQ(write, std::get<2>(row)) << std::get<0>(row);
    }
    const std::tuple<const char*, bool, const char*> builds[] = {
        {"25", true, "ATTR_VALUE_CACHE_RATIO_25_75"},  {"25", false, "ATTR_VALUE_CACHE_RATIO_75_25"},
        {"33", true, "ATTR_VALUE_CACHE_RATIO_50_50"},  {"-5", true, "ATTR_VALUE_CACHE_RATIO_-5_105"},
        {"abc", true, "ATTR_VALUE_CACHE_RATIO_0_100"},
    };
    for (const auto& row : builds)
        EXPECT_EQ(buildCacheRatioValue(std::get<0>(row), std::get<1>(row)), std::get<2>(row)) << std::get<0>(row);
}

TEST(DeviceReaderTest, PrivateDisplayTextsAndFiles)
{
    Harness::World world;
    world.controllers = {Harness::localController("1", "1")};
    world.controllers[0].privateAttributes["ATTR_NAME_HAS_SPLITCACHE"] = "ATTR_VALUE_HAS_SPLITCACHE_TRUE";
    const Harness::DevicePtr controller = world.device("AC:1");
    std::string text = "kept";
    EXPECT_TRUE(getPrivateAttributeDisplayText(controller, "ATTR_NAME_HAS_SPLITCACHE", text));
    EXPECT_EQ(text, formatAttributeValueText("ATTR_NAME_HAS_SPLITCACHE", "ATTR_VALUE_HAS_SPLITCACHE_TRUE"));
    EXPECT_FALSE(getPrivateAttributeDisplayText(controller, "ATTR_NAME_NOT_THERE", text));
    EXPECT_EQ(text, "");
    text = "kept";
    EXPECT_FALSE(getPrivateAttributeDisplayText(Harness::DevicePtr(), "ATTR_NAME_HAS_SPLITCACHE", text));
    EXPECT_EQ(text, "kept");

    Harness::Script script({"Controller= Slot 1"});
    EXPECT_TRUE(fileExists(script.file("script.ini")));
    EXPECT_FALSE(fileExists(script.file("nothing.bin")));
}

TEST(DeviceReaderTest, DriveListsOfArraysAndControllers)
{
    Harness::World world;
    world.controllers = {Harness::localController("1", "1", 6)};
    world.controllers[0].arrays.push_back({0, {0, 1, 2}, {3}, "", {}, {}});
    world.controllers[0].arrays.push_back({1, {4}, {}, "", {}, {}});
    const Harness::DevicePtr controller = world.device("AC:1");
    EXPECT_EQ(formatArrayDriveList(world.device("AC:1,A:0"), "ASSOCIATION_DATA_DRIVE"), "1I:1:1,1I:1:2,1I:1:3");
    EXPECT_EQ(formatArrayDriveList(world.device("AC:1,A:1"), "ASSOCIATION_SPARE_DRIVE"), "");
    EXPECT_EQ(getSpareDriveIds(controller, "B"), std::vector<std::string>{"1I:1:4"});
    EXPECT_EQ(getSpareDriveIds(controller, "A"), std::vector<std::string>{});
    EXPECT_EQ(getUnassignedDriveIds(controller), std::vector<std::string>{"1I:1:6"});
}

}  // namespace

}  // namespace attribute_readers_test
