// The stand-in's access lists after a storage system renumbers its logical
// drives: each entry names its logical units by their new numbers.
#include "storage_access_control.h"

#include <gtest/gtest.h>

namespace {

TEST(StandInAccessListRenumbering, EveryEntryFollowsItsLogicalUnits) {
    // Units 0 and 1 exchange their numbers; unit 2 keeps its own.
    const std::vector<std::uint64_t> exchange = {1, 0, 2};
    StandIn::Json domain = StandIn::Json::parse(R"({
      "scsi": {"aces": [{"fibre": "5001438001A2B3D6", "luns": [0, 2]},
                        {"fibre": "5001438001A2B3E8", "grant_all": true},
                        {"access_id": "db02", "luns": [1]},
                        {"access_id": "none", "luns": []}]}
    })");
    const StandIn::Json head = StandIn::Json::object();
    StandIn::StorageAccessControl::renumberLuns(domain, head, exchange);
    const StandIn::Json& aces = domain["access_control"]["aces"];
    ASSERT_EQ(aces.size(), 4u);
    EXPECT_EQ(aces[0]["luns"], StandIn::Json::parse("[1, 2]"));
    EXPECT_FALSE(aces[1].contains("luns"));
    EXPECT_TRUE(aces[1]["grant_all"].get<bool>());
    EXPECT_EQ(aces[2]["luns"], StandIn::Json::parse("[0]"));
    EXPECT_EQ(aces[3]["luns"], StandIn::Json::parse("[]"));
    // The list made from the fixture keeps its key and generation.
    EXPECT_EQ(domain["access_control"]["generation"], 1);
}

}  // namespace
