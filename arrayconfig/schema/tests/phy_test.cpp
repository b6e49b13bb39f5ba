#include <gtest/gtest.h>

#include "schema/phy.h"
#include "schema/physical_drive.h"
#include "schema/tape_drive.h"
#include "testing/device_tree_builders.h"

namespace phy_test {

namespace {

using namespace TreeBuilders;

TEST(PhyClass, NumberIsATypedValue)
{
    const Schema::Phy phy(65535);
    EXPECT_EQ(text(phy, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_PHY");
    EXPECT_EQ(text(phy, "ATTR_NAME_PHY_NUMBER"), "65535");
    const Core::AttributeValue number = phy.getAttribute("ATTR_NAME_PHY_NUMBER");
    ASSERT_NE(number.getValue().get<unsigned short>(), nullptr);
    EXPECT_EQ(*number.getValue().get<unsigned short>(), 65535);
    EXPECT_EQ(phy.getPhyNumber(), 65535);
}

TEST(PhyClass, IdentityBelowDifferentParents)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("1"));
    const DevicePtr driveA = attach(controller, new Schema::PhysicalDrive(nullptr, 1, 0));
    const DevicePtr driveB = attach(controller, new Schema::PhysicalDrive(nullptr, 2, 0));
    const DevicePtr phyA = attach(driveA, new Schema::Phy(0));
    const DevicePtr phyB = attach(driveB, new Schema::Phy(0));
    EXPECT_EQ(idOf(phyA), "AC:1,PD:1,PY:0");
    EXPECT_EQ(idOf(phyB), "AC:1,PD:2,PY:0");
    EXPECT_TRUE(phyA->isSameDevice(phyB.get()));
    const Schema::Phy other(1);
    EXPECT_FALSE(phyA->isSameDevice(&other));
    const Schema::TapeDrive tape(nullptr, 0);
    EXPECT_FALSE(phyA->isSameDevice(&tape));
}

TEST(PhyClass, NegotiatedLinkRates)
{
    const std::string prefix = "ATTR_VALUE_NEGOTIATED_LINK_RATE_";
    const struct {
        int code;
        const char* suffix;
    } rows[] = {
        {0, "UNKNOWN"},      {1, "PHY_DISABLED"}, {2, "NEGOTIATION_FAILED"}, {3, "SATA_SPIN_UP_HOLD"},
        {4, "UNKNOWN"},      {7, "UNKNOWN"},      {8, "1_5_GBPS"},           {9, "3_0_GBPS"},
        {10, "6_0_GBPS"},    {11, "UNKNOWN"},     {255, "UNKNOWN"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(std::string(Schema::Phy::negotiatedLinkRateText(static_cast<std::uint8_t>(row.code)).c_str()),
                  prefix + row.suffix);
    }
}

class PhyOperation : public Core::VisitorDevice, public Schema::VisitorPhysicalDrive {
public:
    Core::OperationReturn visit(Schema::PhysicalDrive&) override { return Core::OperationReturn(); }
};

TEST(PhyClass, NoOperationReachesAPhy)
{
    Schema::Phy phy(1);
    PhyOperation operation;
    EXPECT_EQ(text(phy.accept(&operation), "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE");
    EXPECT_EQ(text(phy.accept(nullptr), "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE");
    Schema::PhysicalDrive drive(nullptr, 1, 0);
    EXPECT_EQ(text(drive.accept(&operation), "ATTR_NAME_STATUS"), "ATTR_VALUE_STATUS_SUCCESS");
}

}  // namespace

}  // namespace phy_test
