/*
 * Checks how array configurations given as JSON are turned into RAID geometry and per-drive
 * extents, and which ones are refused. The geometry tests pass a level, a drive count and a group
 * count straight to the encoder, first from a table of valid combinations and then from one of
 * impossible ones. The later tests parse whole controller documents, where the rules span several
 * arrays, drives and logical drives.
 */
#include "configuration.h"

#include <gtest/gtest.h>

namespace configuration_test {

using namespace StandIn;

namespace {

// Each level as the program decodes it back: fault-tolerance code, distribution
// mode 2 for the plain parity levels and 7 for the striped groups (the only
// mode in which the program reads the number of groups), and the drives
// consumed.
struct GeometryCase {
    const char* raid;
    std::size_t drives;
    std::uint64_t groups;
    std::uint8_t faultTolerance;
    std::uint8_t distribution;
    // Drives' worth of capacity given up to redundancy: RAID 60 on 8 drives in 2 groups loses 2
    // per group, so 4, and 10ADM on 6 drives keeps three copies of 2, so 4 as well.
    std::uint16_t consumed;
};

const GeometryCase kGeometries[] = {
    {"0", 3, 0, 0, 2, 0},     {"1", 2, 0, 2, 2, 1},   {"10", 6, 0, 2, 2, 3},  {"5", 4, 0, 3, 2, 1},
    {"6", 5, 0, 5, 2, 2},     {"50", 6, 2, 3, 7, 2},  {"60", 8, 2, 5, 7, 4},  {"1ADM", 3, 0, 6, 2, 2},
    {"10ADM", 6, 0, 6, 2, 4}, {"4", 3, 0, 1, 2, 1},
};

TEST(RaidGeometry, EncodesEachLevelAsTheProgramDecodesIt) {
    for (const auto& entry : kGeometries) {
        SCOPED_TRACE(entry.raid);
        const auto geometry = Configuration::raidGeometry(entry.raid, entry.drives, entry.groups);
        EXPECT_EQ(geometry.faultToleranceMode, entry.faultTolerance);
        EXPECT_EQ(geometry.distributionMode, entry.distribution);
        EXPECT_EQ(geometry.drivesConsumed, entry.consumed);
    }
}

TEST(RaidGeometry, RejectsDriveCountsTheLevelCannotUse) {
    struct Case {
        const char* raid;
        std::size_t drives;
        std::uint64_t groups;
    };
    // The group count matters too: RAID 60 on 6 drives in 2 groups leaves 3 per group, as few as
    // the plain RAID 6 row that is refused. The last row is a level that is not known at all.
    const Case cases[] = {{"1", 3, 0}, {"10", 5, 0}, {"5", 2, 0}, {"6", 3, 0},
                          {"50", 6, 1}, {"60", 6, 2}, {"1ADM", 4, 0}, {"7", 4, 0}};
    for (const auto& entry : cases)
        EXPECT_THROW(Configuration::raidGeometry(entry.raid, entry.drives, entry.groups), FixtureError) << entry.raid;
}

TEST(LogicalDrives, ShareTheirArrayInOrderAndAreListedByNumber) {
    const Json domain = Json::parse(R"({
      "physical_drives": [{"index": 0}, {"index": 1}, {"index": 2}, {"index": 3}],
      "arrays": [{"drives": [0, 1, 2], "spares": [3], "logical_drives": [
          {"number": 4, "raid": "5", "blocks": 1001},
          {"number": 2, "raid": "0", "blocks": 300}]}]})");
    const auto views = Configuration::logicalDrives(domain);
    ASSERT_EQ(views.size(), 2u);
    // The document lists number 4 first, so this order comes from sorting by number, while the
    // offsets below still follow the order within the array.
    EXPECT_EQ(views[0].number, 2);
    // RAID 0 spreads its 300 blocks over all 3 drives.
    EXPECT_EQ(views[0].blocksPerDrive, 100u);
    EXPECT_EQ(views[0].dataOffset, 501u);  // after the RAID 5 drive: ceil(1001 / 2)
    EXPECT_EQ(views[1].number, 4);
    EXPECT_EQ(views[1].blocksPerDrive, 501u);
    EXPECT_EQ(views[1].dataOffset, 0u);
    EXPECT_EQ(views[1].spares, std::vector<std::uint64_t>{3});
    EXPECT_NO_THROW(Configuration::check(domain, "domain"));
}

TEST(ConfigurationCheck, RejectsInconsistentConfigurations) {
    // In order: a repeated drive index, an index out of range, an array using an unknown drive, a
    // drive in two arrays, a drive that is both data and spare, a logical drive number reused
    // across arrays, and a logical drive without level or size.
    const char* cases[] = {
        R"({"physical_drives": [{"index": 0}, {"index": 0}]})",
        R"({"physical_drives": [{"index": 128}]})",
        R"({"physical_drives": [{"index": 0}], "arrays": [{"drives": [1], "logical_drives": []}]})",
        R"({"physical_drives": [{"index": 0}, {"index": 1}],
            "arrays": [{"drives": [0]}, {"drives": [0, 1]}]})",
        R"({"physical_drives": [{"index": 0}, {"index": 1}], "arrays": [{"drives": [0], "spares": [0]}]})",
        R"({"physical_drives": [{"index": 0}, {"index": 1}], "arrays": [
            {"drives": [0], "logical_drives": [{"number": 1, "raid": "0", "blocks": 5}]},
            {"drives": [1], "logical_drives": [{"number": 1, "raid": "0", "blocks": 5}]}]})",
        R"({"physical_drives": [{"index": 0}], "arrays": [{"drives": [0], "logical_drives": [{"number": 1}]}]})",
    };
    for (const char* text : cases) EXPECT_THROW(Configuration::check(Json::parse(text), "domain"), FixtureError) << text;
}

}  // namespace

}  // namespace configuration_test
